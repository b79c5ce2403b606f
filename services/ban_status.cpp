#include "services/ban_status.h"

#include <string>

#include "session/session.h"
#include "text/gbk.h"

namespace quillet {

void show_ban_status(Session& s, GameServiceClient& client) {
    const UnlockAtEnd unlock(s, s.state.area_bound);
    if (!s.state.area_bound) {
        s.log.failed(utf8_to_gbk("请先绑定大区"));
        return;
    }
    s.log.progress(utf8_to_gbk("封号查询..."));
    const std::string t = client.query_ban(s.state.cookie, s.state.qq, s.state.area_id);
    if (t.empty())
        s.log.failed(utf8_to_gbk("封号查询失败，网络错误，请重试"));
    else  // the prefix ends with an ideographic space (U+3000)
        s.log.answered(utf8_to_gbk("封停期限\u3000") + t);
}

}  // namespace quillet
