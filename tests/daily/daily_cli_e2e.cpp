// quillet-cli as a process for the every-day features: the claim ledger and
// its history, a pass killed half-way, the expired login, several accounts,
// the daily timer and the notification command.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "ledger/ledger.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/support/env_scope.h"
#include "tests/support/file_modes.h"

namespace quillet::e2e {
namespace {

namespace fs = std::filesystem;

// The simulator in the test process, a private data and configuration folder,
// and quillet-cli pointed at both.
class Daily : public CliAgainstSimulator {
  protected:
    void SetUp() override {
        CliAgainstSimulator::SetUp();
        ledger_ = dir_ / "data" / "ledger.sqlite3";
        env_.set("QUILLET_DATA_HOME", (dir_ / "data").string())
            .set_config_home(dir_ / "config")
            .set("XDG_RUNTIME_DIR", std::nullopt)
            .set("QUILLET_SYSTEMCTL", std::nullopt);
    }

    // quillet-cli with routing and configuration, no account chosen.
    CliRun bare(std::vector<std::string> args, int bound_seconds = 120) {
        std::vector<std::string> full{"--connect-to", "*=127.0.0.1:" + std::to_string(port_),
                                      "--config", (dir_ / "quillet.cfg").string()};
        full.insert(full.end(), args.begin(), args.end());
        return run_cli(full, bound_seconds);
    }

    void write_profile(const std::string& name, const std::string& cookie, unsigned mode = 0600) {
        const fs::path folder = dir_ / "config" / "quillet" / "accounts";
        fs::create_directories(folder);
        const fs::path file = folder / (name + ".cookie");
        std::ofstream(file) << cookie << "\n";
        ASSERT_TRUE(testing::set_mode(file, mode));
    }

    std::vector<LedgerRow> rows(const std::string& account = "") {
        Ledger ledger;
        std::string error;
        EXPECT_TRUE(ledger.open(ledger_, error)) << error;
        EXPECT_EQ(ledger.integrity_check(), "ok");
        return ledger.rows(INT64_MIN, account, error);
    }

    fs::path ledger_;

    EnvScope env_;
};

// "[提示][i/n]" lines of a run: the attempts.
std::vector<std::string> attempt_texts(const CliRun& run) {
    std::vector<std::string> out;
    for (const std::string& t : run.log_texts())
        if (t.rfind("[提示][", 0) == 0) out.push_back(t);
    return out;
}

// The text of an attempt's log line without its "[提示][i/n]" part.
std::string without_counter(const std::string& text) {
    const size_t close = text.find(']', text.find("]") + 1);
    return text.substr(close + 1);
}

std::string row_text(const LedgerRow& r) {
    std::string t;
    if (!r.group.empty()) t += "【" + r.group + "】";
    if (!r.item.empty()) t += "【" + r.item + "】";
    return t + r.message;
}

const sandbox::Json* summary_of(const CliRun& run) {
    for (const auto& e : run.events)
        if (e["summary"].is_object()) return &e["summary"];
    return nullptr;
}

TEST_F(Daily, LedgerRowsAreThePassLinesAndHistoryShowsTheSecondPassRefusals) {
    CliRun first = cli({"claim"});
    ASSERT_EQ(first.status, 0) << first.dump();
    const auto lines = attempt_texts(first);
    ASSERT_GE(lines.size(), 20u);
    const auto written = rows();
    ASSERT_EQ(written.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(row_text(written[i]), without_counter(lines[i]));
        EXPECT_EQ(written[i].qq, "358791246");
    }
    const sandbox::Json* summary = summary_of(first);
    ASSERT_NE(summary, nullptr) << first.dump();
    EXPECT_EQ(summary->num("tried"), static_cast<long long>(lines.size()));
    EXPECT_EQ(summary->num("answered") + summary->num("failed"), summary->num("tried"));
    EXPECT_EQ(summary->num("given") + summary->num("nothing_given"), summary->num("answered"));
    // The ledger never holds the login.
    EXPECT_EQ(read_text(ledger_).find(sb_.account_skey()), std::string::npos);

    CliRun second = cli({"claim"});
    ASSERT_EQ(second.status, 0) << second.dump();
    CliRun history = cli({"history", "--days", "1"});
    ASSERT_EQ(history.status, 0) << history.dump();
    ASSERT_EQ(history.events.size(), written.size() * 2) << history.dump();
    size_t refusals = 0;
    for (size_t i = written.size(); i < history.events.size(); ++i)
        if (history.events[i].str("message").find("已经领取过") != std::string::npos) ++refusals;
    EXPECT_GE(refusals, 2u) << history.dump();
    EXPECT_NE(history.events.front().str("pass"), history.events.back().str("pass"));

    // Plain: a heading per day, then one line per attempt.
    CliRun plain = bare({"history"});
    ASSERT_EQ(plain.status, 0) << plain.dump();
    ASSERT_EQ(plain.lines.size(), written.size() * 2 + 1) << plain.dump();
    EXPECT_NE(plain.lines[0].find(": " + std::to_string(written.size() * 2) + " attempts, "),
              std::string::npos)
        << plain.lines[0];
    EXPECT_NE(plain.lines[1].find("358791246"), std::string::npos);
    EXPECT_NE(plain.lines[1].find(row_text(written[0])), std::string::npos) << plain.lines[1];

    CliRun other = cli({"history", "--account", "nobody"});
    EXPECT_NE(other.status, 0) << "an unknown profile is an error, not an empty history";
}

TEST_F(Daily, APassKilledHalfWayKeepsEveryAttemptMadeBeforeTheKill) {
    // Each AMS request waits, so the pass is still busy when it is killed.
    sb_.misbehave("/ams/ame/ame.php", sandbox::Misbehaviour::Delay, 150);
    constexpr int kAttempts = 3;
    int seen = 0;
    CliSetup setup;
    setup.signal = [&seen](const std::string& out, const std::string&) {
        seen = 0;
        for (size_t at = out.find("[提示]["); at != std::string::npos;
             at = out.find("[提示][", at + 1))
            ++seen;
        if (seen < kAttempts) return 0;
        // The row follows its line at once; the next attempt waits on the server.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return kSignalKill;
    };
    CliRun killed = run_cli(
        {"--json", "--connect-to", "*=127.0.0.1:" + std::to_string(port_), "--cookie-file",
         (dir_ / "cookies.txt").string(), "--config", (dir_ / "quillet.cfg").string(), "claim"},
        120, setup);
    ASSERT_TRUE(killed.status == -1 && !killed.timed_out) << killed.dump();
    ASSERT_EQ(seen, kAttempts);
    EXPECT_EQ(rows().size(), static_cast<size_t>(kAttempts));

    // The next pass writes to the same file after the crash.
    sb_.clear_misbehaviour();
    CliRun again = cli({"claim"});
    ASSERT_EQ(again.status, 0) << again.dump();
    EXPECT_EQ(rows().size(), kAttempts + attempt_texts(again).size());
}

TEST_F(Daily, AnExpiredLoginExitsThreeAndSaysHowToSignInAgain) {
    std::ofstream(dir_ / "cookies.txt") << "uin=o0358791246; skey=@expired00\n";
    for (const char* command : {"claim", "info", "bind"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args{command};
        if (std::string(command) == "bind") args.push_back("318");
        CliRun run = cli(args);
        EXPECT_EQ(run.status, 3) << run.dump();
        const std::string file = (dir_ / "cookies.txt").string();
        EXPECT_NE(run.err.find("the QQ login has expired; sign in again with: quillet-cli "
                               "login --cookie-file " +
                               file + " (or in the window: quillet --save-login " + file + ")"),
                  std::string::npos)
            << run.err;
    }
    // A profile's line names the profile's file.
    write_profile("main", "uin=o0358791246; skey=@expired00");
    CliRun profile = bare({"--account", "main", "info"});
    EXPECT_EQ(profile.status, 3) << profile.dump();
    EXPECT_NE(profile.err.find("(account main); sign in again with: quillet-cli login --account "
                               "main (or in the window: quillet --save-login " +
                               (dir_ / "config/quillet/accounts/main.cookie").string() + ")"),
              std::string::npos)
        << profile.err;

    // No answer at all is a network failure: status 1, no word of expiry.
    std::ofstream(dir_ / "cookies.txt") << sb_.account_cookie() << "\n";
    sb_.misbehave("/comm-cgi-bin/login/LoginReturnInfo.cgi", sandbox::Misbehaviour::Stall);
    CliRun stalled = cli({"claim"});
    EXPECT_EQ(stalled.status, 1) << stalled.dump();
    EXPECT_EQ(stalled.err.find("expired"), std::string::npos) << stalled.err;
}

TEST_F(Daily, AllAccountsClaimsEachProfileInTurnWithItsOwnRows) {
    write_profile("main", sb_.account_cookie());
    write_profile("second", "uin=o0417852963; skey=@Rt7cVm3Qa; RK=Pq7Wm2Zx4c");
    CliRun run = bare({"--json", "claim", "--all-accounts", "--parallel", "1"});
    ASSERT_EQ(run.status, 0) << run.dump();
    ASSERT_EQ(run.events.size(), 2u) << "one summary line per account\n" << run.dump();
    EXPECT_EQ(run.events[0]["summary"].str("account"), "main");
    EXPECT_EQ(run.events[0]["summary"].str("qq"), "358791246");
    EXPECT_EQ(run.events[1]["summary"].str("account"), "second");
    EXPECT_EQ(run.events[1]["summary"].str("qq"), "417852963");
    const auto main_rows = rows("main"), second_rows = rows("second");
    EXPECT_EQ(static_cast<long long>(main_rows.size()), run.events[0]["summary"].num("tried"));
    EXPECT_EQ(static_cast<long long>(second_rows.size()), run.events[1]["summary"].num("tried"));
    EXPECT_GE(second_rows.size(), 20u);
    for (const auto& r : second_rows) EXPECT_EQ(r.qq, "417852963");
    EXPECT_GT(sb_.claims("61234/421003", "417852963"), 0);

    // Plain: one line each. A profile others may read is refused (a local
    // problem: 2); the other account still claims and the worst status is
    // the run's.
    write_profile("second", "uin=o0417852963; skey=@Rt7cVm3Qa", 0644);
    CliRun plain = bare({"claim", "--all-accounts", "--parallel", "1"});
    EXPECT_EQ(plain.status, 2) << plain.dump();
    ASSERT_EQ(plain.lines.size(), 2u) << plain.dump();
    EXPECT_EQ(plain.lines[0].rfind("main (358791246): ", 0), 0u) << plain.lines[0];
    EXPECT_EQ(plain.lines[1].rfind("second", 0), 0u) << plain.lines[1];
    const std::string file = (dir_ / "config/quillet/accounts/second.cookie").string();
    EXPECT_NE(plain.err.find("chmod 600 " + file), std::string::npos) << plain.err;
    CliRun refused = bare({"--account", "second", "info"});
    EXPECT_EQ(refused.status, 2) << refused.dump();
    EXPECT_NE(refused.err.find("chmod 600 " + file), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("@Rt7cVm3Qa"), std::string::npos);
}

// The account a recorded request speaks for: its uin cookie, without "o0...".
std::string qq_of(const sandbox::RecordedRequest& r) {
    const std::string cookie = r.header("Cookie");
    const size_t at = cookie.find("uin=o");
    if (at == std::string::npos) return {};
    size_t b = at + 5;
    while (b < cookie.size() && cookie[b] == '0') ++b;
    return cookie.substr(b, cookie.find(';', b) - b);
}

TEST_F(Daily, EightAccountsAtOnceEachKeepTheirRowsSummaryAndOneBlock) {
    const auto qqs = sb_.account_qqs();
    ASSERT_EQ(qqs.size(), 8u);
    std::vector<std::string> names;
    for (size_t k = 0; k < qqs.size(); ++k) {
        names.push_back("acc" + std::to_string(k));
        write_profile(names.back(), sb_.account_cookie(qqs[k]));
    }
    sb_.set_latency(20);  // every pass takes long enough for the others to overlap it
    // Eight processes starting at once on a busy machine: a slow answer is
    // not what this test is about.
    std::ofstream(dir_ / "quillet.cfg")
        << "[net]\r\nconnect_timeout_ms=5000\r\nstall_timeout_ms=10000\r\n";
    CliRun run = bare({"--json", "claim", "--all-accounts", "--parallel", "8"});
    ASSERT_EQ(run.status, 0) << run.dump();

    // Standard output: one summary per account, in the profiles' order.
    ASSERT_EQ(run.events.size(), 8u) << run.dump();
    for (size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(names[k]);
        const sandbox::Json& summary = run.events[k]["summary"];
        EXPECT_EQ(summary.str("account"), names[k]);
        EXPECT_EQ(summary.str("qq"), qqs[k]);
        const auto written = rows(names[k]);
        EXPECT_GE(written.size(), 20u);
        EXPECT_EQ(static_cast<long long>(written.size()), summary.num("tried"));
        for (const auto& r : written) EXPECT_EQ(r.qq, qqs[k]);
    }

    // Standard error: each account's lines as one block, every line naming
    // its account, never a line of another account inside it.
    std::vector<std::string> order;  // the account of each block, in turn
    std::map<std::string, size_t> attempts;
    std::istringstream err(run.err);
    for (std::string line; std::getline(err, line);) {
        std::string why;
        const auto event = sandbox::Json::parse(line, &why);
        ASSERT_TRUE(event.has_value()) << why << ": " << line;
        const std::string account = event->str("account");
        ASSERT_FALSE(account.empty()) << line;
        if (order.empty() || order.back() != account) order.push_back(account);
        if (event->str("text").rfind("[提示][", 0) == 0) ++attempts[account];
    }
    std::vector<std::string> blocks = order;
    std::sort(blocks.begin(), blocks.end());
    EXPECT_EQ(blocks, names) << "one block per account\n" << run.err;
    for (size_t k = 0; k < names.size(); ++k)
        EXPECT_EQ(attempts[names[k]], rows(names[k]).size()) << names[k];

    // The passes ran side by side: the last account's first request came
    // before the first account's last one.
    const auto requests = sb_.requests();
    size_t first_of_each_last = requests.size(), last_of_first = 0;
    for (size_t i = 0; i < requests.size(); ++i) {
        const std::string qq = qq_of(requests[i]);
        if (qq == qqs.front()) last_of_first = i;
        if (qq == qqs.back() && first_of_each_last == requests.size()) first_of_each_last = i;
    }
    EXPECT_LT(first_of_each_last, last_of_first);
}

TEST_F(Daily, ASecondPassOfTheSameProfileIsRefusedWhileTheFirstRuns) {
    write_profile("main", sb_.account_cookie());
    sb_.set_latency(100);  // the first pass lasts seconds
    CliRun first;
    std::thread running([&] { first = bare({"--json", "--account", "main", "claim"}); });
    // The first pass holds the profile from before its first request.
    for (int i = 0; i < 3000 && sb_.requests().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    CliRun second = bare({"--json", "--account", "main", "claim"});
    running.join();

    ASSERT_EQ(first.status, 0) << first.dump();
    EXPECT_EQ(second.status, 4) << second.dump();
    EXPECT_NE(second.err.find("a claim pass of account main is already under way (process "),
              std::string::npos)
        << second.err;
    const sandbox::Json* summary = summary_of(second);
    ASSERT_NE(summary, nullptr) << second.dump();
    EXPECT_EQ(summary->num("status"), 4);
    EXPECT_EQ(summary->num("tried"), 0);
    EXPECT_EQ(summary->str("error"), "another claim pass of this account is under way");
    // Only the first pass's rows: the second claimed nothing.
    const sandbox::Json* done = summary_of(first);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(static_cast<long long>(rows("main").size()), done->num("tried"));

    // Once it has ended, the profile is free again.
    sb_.set_latency(0);
    CliRun third = bare({"--json", "--account", "main", "claim"});
    EXPECT_EQ(third.status, 0) << third.dump();
}

TEST_F(Daily, ScheduleWritesVerifiedUnitsShowsAndRemovesThem) {
    // A stand-in systemctl that records its calls and says the manager runs.
    const fs::path fake = dir_ / "systemctl";
    std::ofstream(fake) << "#!/bin/sh\necho \"$@\" >> '" << (dir_ / "calls").string()
                        << "'\n[ \"$2\" = is-system-running ] && echo running\nexit 0\n";
    fs::permissions(fake, fs::perms::owner_all);
    env_.set("QUILLET_SYSTEMCTL", fake.string()).set("XDG_RUNTIME_DIR", dir_.string());
    const fs::path units = dir_ / "config" / "systemd" / "user";
    write_profile("main", sb_.account_cookie());

    struct Case {
        std::vector<std::string> args;
        std::string exec_tail;
    };
    const Case cases[] = {
        {{"--account", "main"}, "\"--account\" \"main\" \"claim\"\n"},
        {{"--all-accounts", "--notify-cmd", "cat >/dev/null"},
         "\"--notify-cmd\" \"cat >/dev/null\" \"claim\" \"--all-accounts\"\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"schedule", "--at", "07:30"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliRun run = bare(args);
        ASSERT_EQ(run.status, 0) << run.dump();
        const std::string service = read_text(units / "quillet-daily.service");
        const std::string timer = read_text(units / "quillet-daily.timer");
        EXPECT_NE(timer.find("OnCalendar=*-*-* 07:30:00\n"), std::string::npos) << timer;
        EXPECT_NE(service.find("ExecStart=\"" + fs::canonical(QUILLET_CLI_PATH).string() + "\""),
                  std::string::npos)
            << service;
        EXPECT_NE(service.find(c.exec_tail), std::string::npos) << service;
        if (std::system("command -v systemd-analyze >/dev/null 2>&1") == 0) {
            const std::string verify = "systemd-analyze verify '" +
                                       (units / "quillet-daily.timer").string() + "' '" +
                                       (units / "quillet-daily.service").string() + "' 2>&1";
            EXPECT_EQ(std::system(verify.c_str()), 0);
        }
    }
    const std::string calls = read_text(dir_ / "calls");
    EXPECT_NE(calls.find("--user enable --now quillet-daily.timer"), std::string::npos) << calls;

    CliRun show = bare({"schedule", "--show"});
    EXPECT_EQ(show.status, 0);
    EXPECT_NE(show.lines.size(), 0u);
    CliRun removed = bare({"schedule", "--remove"});
    EXPECT_EQ(removed.status, 0) << removed.dump();
    EXPECT_TRUE(fs::is_empty(units));
    EXPECT_NE(read_text(dir_ / "calls").find("--user disable --now quillet-daily.timer"),
              std::string::npos);

    // No user manager: the crontab line, and nothing written.
    env_.set("XDG_RUNTIME_DIR", std::nullopt);
    CliRun cron = bare({"schedule", "--at", "7:05", "--account", "main"});
    EXPECT_EQ(cron.status, 0) << cron.dump();
    ASSERT_EQ(cron.lines.size(), 2u) << cron.dump();
    EXPECT_EQ(cron.lines[1].rfind("5 7 * * * ", 0), 0u) << cron.lines[1];
    EXPECT_NE(cron.lines[1].find(" --account main claim"), std::string::npos) << cron.lines[1];
    EXPECT_TRUE(fs::is_empty(units));
    CliRun bad = bare({"schedule", "--at", "25:00", "--account", "main"});
    EXPECT_EQ(bad.status, 2);
}

TEST_F(Daily, TheNotifyCommandGetsTheSummaryAndAHangingOneIsCutOff) {
    const fs::path got = dir_ / "got.json";
    CliRun run = cli({"--notify-cmd", "cat > '" + got.string() + "'", "claim"});
    ASSERT_EQ(run.status, 0) << run.dump();
    const std::string text = read_text(got);
    const auto json = sandbox::Json::parse(text);
    ASSERT_TRUE(json) << text;
    EXPECT_EQ(json->num("tried"), static_cast<long long>(attempt_texts(run).size()));
    EXPECT_EQ(json->str("qq"), "358791246");
    EXPECT_EQ(json->num("status"), 0);
    // The gifts the answers named, a lottery's three prizes among them, and
    // the refusals counted apart from them.
    const std::vector<std::string> gifts = {
        "每日签到礼包", "M4A1-雷神(1天)",      "经验加成卡(1天)",
        "200GP",        "AK47-火麒麟(3天)",    "AK47-火麒麟体验(1天)",
        "开学季礼包",   "心悦特权礼包",        "TGP每日启动礼包：火麒麟(1天)",
        "会员每日礼包", "CF黄金礼包(雷神1天)",
    };
    std::vector<std::string> received;
    for (const auto& g : (*json)["received"].elements()) received.push_back(g.text());
    EXPECT_EQ(received, gifts);
    EXPECT_EQ(json->num("given"), 11);
    EXPECT_EQ(json->num("nothing_given"), 7);
    EXPECT_EQ(json->num("failed"), 7);
    EXPECT_EQ(json->num("answered"), 18);
    EXPECT_EQ(text.find(sb_.account_skey()), std::string::npos);

    // A pass that cannot run is told too (a timer's owner learns of the expiry).
    std::ofstream(dir_ / "cookies.txt") << "uin=o0358791246; skey=@expired00\n";
    CliRun expired = cli({"--notify-cmd", "cat > '" + got.string() + "'", "claim"});
    EXPECT_EQ(expired.status, 3);
    const auto told = sandbox::Json::parse(read_text(got));
    ASSERT_TRUE(told);
    EXPECT_EQ(told->num("status"), 3);
    EXPECT_NE(told->str("error").find("expired"), std::string::npos);

    // The one slow test: a command that sleeps is stopped at 10 s and the
    // pass's result stands.
    std::ofstream(dir_ / "cookies.txt") << sb_.account_cookie() << "\n";
    sb_.clear_claims();
    CliRun hanging = cli({"--notify-cmd", "sleep 60", "claim"}, 60);
    EXPECT_EQ(hanging.status, 0) << hanging.dump();
    EXPECT_FALSE(hanging.timed_out);
    EXPECT_GE(hanging.seconds, 9.5);
    EXPECT_LT(hanging.seconds, 20.0);
    EXPECT_NE(hanging.err.find("stopped after 10 s"), std::string::npos) << hanging.err;
    EXPECT_EQ(attempt_texts(hanging).size(), attempt_texts(run).size());
    const sandbox::Json* summary = summary_of(hanging);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->num("tried"), json->num("tried"));
}

}  // namespace
}  // namespace quillet::e2e
