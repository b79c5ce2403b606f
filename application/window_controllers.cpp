// The event tables of VersionWindow, LoginWindow, ActivityBrowserWindow and
// NoticeWindow, and the dispatch every window's table goes through.
#include "application/window_controllers.h"

#include "application/login.h"
#include "session/session.h"
#include "vendor_services/activity_browser.h"

namespace quillet {

namespace {
namespace v = ctl::version;
}

EventRow::EventRow(Control c, Event e, RunAs how, std::function<void()> handler)
    : control(c), event(e), run_as(how), run([h = std::move(handler)](const EventArgs&) { h(); }) {}

EventRow::EventRow(Control c, Event e, RunAs how, std::function<void(const EventArgs&)> handler)
    : control(c), event(e), run_as(how), run(std::move(handler)) {}

bool WindowController::on(Control c, Event e, const EventArgs& args) {
    for (const EventRow& row : table_) {
        if (!(row.control == c) || row.event != e) continue;
        if (e == Event::SelectionChanged && !args.by_user) return true;
        if (row.run_as == RunAs::Ui)
            row.run(args);
        else
            p_.start_job(row.run_as == RunAs::LockedJob, [run = row.run, args] { run(args); });
        return true;
    }
    return false;
}

VersionWindowController::VersionWindowController(Program& p) : WindowController(p) {
    table_ = {
        {v::按钮_重试, Event::Clicked, RunAs::Ui, [this] { p_.version.start(); }},
        {v::按钮_下载1, Event::Clicked, RunAs::Ui, [this] { p_.version.download_clicked(1); }},
        {v::按钮_下载2, Event::Clicked, RunAs::Ui, [this] { p_.version.download_clicked(2); }},
        {v::按钮_下载3, Event::Clicked, RunAs::Ui, [this] { p_.version.download_clicked(3); }},
        {v::按钮_更新详情, Event::LeftReleased, RunAs::Ui,
         [this] { p_.version.details_clicked(); }},
    };
}

void VersionWindowController::created() {
    p_.version.window_created();
}

void VersionWindowController::being_destroyed() {
    // A check still waiting for the server is told to stop; the window loop
    // waits for it.
    p_.request_stop();
}

LoginWindowController::LoginWindowController(Program& p) : WindowController(p) {
    table_ = {
        {ctl::login::超文本浏览框, Event::NavigationComplete, RunAs::Ui,
         [this] {
             if (open_ && p_.login_browser) on_login_navigation(p_.s, *p_.login_browser);
         }},
    };
}

void LoginWindowController::created() {
    open_ = true;
    title_with_vendor_address(p_.s, Window::Login);
    if (p_.login_browser) reset_login_page(p_.s, *p_.login_browser);
}

void LoginWindowController::being_destroyed() {
    // The browser goes with the window: nothing navigates it any more.
    open_ = false;
}

ActivityBrowserWindowController::ActivityBrowserWindowController(Program& p) : WindowController(p) {
    // Without a browser the window has no pages to switch or clean up.
    table_ = {
        {ctl::browser::选择夹, Event::TabChanged, RunAs::Ui,
         [this] {
             if (p_.activity_browser) p_.activity_browser->tab_changed();
         }},
        {ctl::browser::超文本浏览框, Event::DocumentLoaded, RunAs::Ui,
         [this](const EventArgs& args) {
             if (p_.activity_browser) p_.activity_browser->clean_up_page(args.index);
         }},
    };
}

void ActivityBrowserWindowController::created() {
    title_with_vendor_address(p_.s, Window::ActivityBrowser);
    if (p_.activity_browser) p_.activity_browser->window_created();
}

void ActivityBrowserWindowController::size_changed(int width, int height) {
    if (p_.activity_browser) p_.activity_browser->size_changed(width, height);
}

NoticeWindowController::NoticeWindowController(Program& p) : WindowController(p) {
    namespace n = ctl::notice;
    // The title, the text and the link all open the notice's page.
    const auto open = [this] { p_.scroll.notice_clicked(p_.s); };
    table_ = {
        {n::标签_标题, Event::LeftReleased, RunAs::Ui, open},
        {n::标签_内容, Event::LeftReleased, RunAs::Ui, open},
        {n::超级链接框_查看详情, Event::LeftReleased, RunAs::Ui, open},
    };
}

void NoticeWindowController::created() {
    p_.scroll.notice_created(p_.s);
}

}  // namespace quillet
