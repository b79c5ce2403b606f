#include "session/session.h"

#include "text/gbk.h"
#include "text/text_ops.h"

namespace quillet {

namespace {

// The controls a job disables while it runs, in the order they go. The
// region scan is not among them: it may run beside another job.
struct Lockable {
    Control control;
    // Back only when the job says the area allows it.
    bool region_bound;
    // A link: grey while locked (and while its region-bound feature is off).
    bool link;
};
constexpr Lockable kLockable[] = {
    {ctl::main::按钮_更换账号, false, false},
    {ctl::main::按钮_绑定大区, false, false},
    {ctl::main::按钮_一键领取, true, false},
    {ctl::main::按钮_手动活动, true, false},
    {ctl::main::按钮_Quillet, false, false},
    {ctl::menu::活动列表, false, false},
    {ctl::main::按钮_我的资产_主武器, true, false},
    {ctl::main::按钮_我的资产_副武器, true, false},
    {ctl::main::按钮_我的资产_近身武器, true, false},
    {ctl::main::按钮_我的资产_投掷武器, true, false},
    {ctl::main::超级链接框_CDK兑换, true, true},
    {ctl::main::超级链接框_支持, false, true},
    {ctl::main::超级链接框_反馈, false, true},
    {ctl::menu::消费记录, true, false},
    {ctl::menu::战绩查询, true, false},
    {ctl::menu::我的资产, true, false},
    {ctl::menu::月券聚豆, true, false},
    {ctl::menu::封号查询, true, false},
};

}  // namespace

void Session::report_escaped_errors() {
    jobs.on_escaped_error = [this](const std::string& what) {
        log.failed(utf8_to_gbk(what.empty() ? "任务意外中止" : "任务意外中止：" + what));
    };
}

void lock_controls(Session& s) {
    View& v = s.view;
    for (const Lockable& l : kLockable) v.set_enabled(l.control, false);
    // The links turn grey once every control is disabled.
    for (const Lockable& l : kLockable)
        if (l.link) v.set_text_colour(l.control, colour::grey);
}

void unlock_controls(Session& s, bool bound_features) {
    View& v = s.view;
    // 按钮_更换账号 is the job's last control: whoever watches the window for
    // a job's end waits for it. Each call reaches the window on its own, so a
    // watcher that saw this button before the others would find them still
    // locked.
    const Control last = ctl::main::按钮_更换账号;
    for (const Lockable& l : kLockable) {
        if (l.control == last) continue;
        const bool back = !l.region_bound || bound_features;
        v.set_enabled(l.control, back);
        if (l.link) v.set_text_colour(l.control, back ? colour::black : colour::grey);
    }
    v.set_enabled(last, true);
}

const std::vector<Control>& panel_set() {
    static const std::vector<Control> panels = {
        ctl::main::外形框_战绩,     ctl::main::外形框_支持,     ctl::main::外形框_CDK兑换,
        ctl::main::外形框_活动列表, ctl::main::外形框_消费列表, ctl::main::外形框_我的资产,
        ctl::main::外形框_月券,     ctl::main::外形框_配置,     ctl::main::外形框_领取记录,
        ctl::main::外形框_头像,
    };
    return panels;
}

void show_panel(Session& s, Control panel) {
    View& v = s.view;
    for (Control c : panel_set()) v.set_visible(c, false);
    // Let the hidden frames be painted away before the new one covers them.
    v.pump_events();
    v.set_visible(panel, true);
    // Every panel frame is 600 x 410; it takes the header, button row and log
    // area at 16,16, above the log frame.
    v.set_geometry(panel, 16, 16, 600, 410);
    v.raise_control(panel);
}

void return_to_log(Session& s, Control panel) {
    s.view.set_visible(panel, false);
    s.view.set_visible(ctl::main::外形框_头像, true);
}

void switch_account(Session& s) {
    SessionState& st = s.state;
    st.logged_in = false;
    st.cookie.set("");
    st.qq.clear();
    st.nickname.clear();
    st.role_name.clear();
    st.area_id = 0;
    s.view.close_window(Window::Main);
    st.relogin_requested = true;
}

bool is_web_address(std::string_view address) {
    std::string lowered = to_lower_ascii(address.substr(0, 8));
    return starts_with(lowered, "http://") || starts_with(lowered, "https://");
}

void open_address(Session& s, const std::string& address) {
    // Addresses come from files served over plain HTTP; the system browser is
    // handed only web addresses, never file:, script: or program schemes.
    if (!is_web_address(address)) return;
    s.view.open_address(address);
}

}  // namespace quillet
