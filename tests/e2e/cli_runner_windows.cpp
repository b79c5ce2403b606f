// The Windows runner: CreateProcessW with anonymous pipes, a reading thread
// per output pipe, and the few "signals" a console process can be sent.
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include "platform/child_process.h"
#include "platform/wide_windows.h"
#include "tests/e2e/cli_runner.h"

namespace quillet::e2e {

namespace {

// Inheritable pipe ends exist only while this is held, so that a process
// another thread starts meanwhile inherits none of ours (an inherited write
// end would keep our reader waiting for an end of file that never comes).
std::mutex g_spawning;

struct Output {
    std::mutex mutex;
    std::condition_variable changed;
    std::string out, err;
    int open = 2;
};

void read_all(HANDLE pipe, Output& sink, bool is_err) {
    char buf[65536];
    DWORD n = 0;
    while (ReadFile(pipe, buf, sizeof buf, &n, nullptr) && n > 0) {
        std::lock_guard<std::mutex> lock(sink.mutex);
        (is_err ? sink.err : sink.out).append(buf, n);
        sink.changed.notify_all();
    }
    CloseHandle(pipe);
    std::lock_guard<std::mutex> lock(sink.mutex);
    --sink.open;
    sink.changed.notify_all();
}

}  // namespace

CliRun run_cli(const std::vector<std::string>& args, int bound_seconds, const CliSetup& setup) {
    CliRun run;
    if (setup.stderr_terminal) {
        run.err = "a terminal for stderr exists only in the POSIX runner";
        return run;
    }
    const bool feeds = setup.input || setup.answer;
    std::string command = platform::windows_argument(setup.program);
    for (const auto& a : args) command += " " + platform::windows_argument(a);
    std::wstring wide_command = platform::wide_of(command);
    const std::wstring cwd = platform::wide_of(setup.cwd);

    HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
    HANDLE in_read = nullptr, in_write = nullptr;
    PROCESS_INFORMATION pi{};
    const auto start = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lock(g_spawning);
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        bool piped = CreatePipe(&out_read, &out_write, &inherit, 0) &&
                     CreatePipe(&err_read, &err_write, &inherit, 0);
        if (piped && feeds) {
            piped = CreatePipe(&in_read, &in_write, &inherit, 0);
        } else if (piped) {
            in_read = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, OPEN_EXISTING, 0, nullptr);
            piped = in_read != INVALID_HANDLE_VALUE;
        }
        // Our own ends stay with us.
        for (HANDLE h : {out_read, err_read, in_write})
            if (h != nullptr) SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = in_read;
        si.hStdOutput = out_write;
        si.hStdError = err_write;
        // A console group of its own: a Ctrl-Break reaches it and not us.
        const bool started = piped && CreateProcessW(nullptr, wide_command.data(), nullptr, nullptr,
                                                     TRUE, CREATE_NEW_PROCESS_GROUP, nullptr,
                                                     cwd.empty() ? nullptr : cwd.c_str(), &si, &pi);
        const DWORD error = started ? 0 : GetLastError();
        for (HANDLE h : {out_write, err_write, in_read})
            if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
        if (!started) {
            for (HANDLE h : {out_read, err_read, in_write})
                if (h != nullptr) CloseHandle(h);
            run.err = "CreateProcessW failed: error " + std::to_string(error);
            return run;
        }
    }
    CloseHandle(pi.hThread);

    auto feed = [&in_write](const std::string& text) {
        DWORD written = 0;
        for (size_t at = 0; at < text.size(); at += written)
            if (!WriteFile(in_write, text.data() + at, static_cast<DWORD>(text.size() - at),
                           &written, nullptr) ||
                written == 0)
                break;
        CloseHandle(in_write);
        in_write = nullptr;
    };
    if (in_write != nullptr && setup.input && !setup.answer) feed(*setup.input);

    Output sink;
    std::thread out_thread(read_all, out_read, std::ref(sink), false);
    std::thread err_thread(read_all, err_read, std::ref(sink), true);
    const auto deadline = start + std::chrono::seconds(bound_seconds);
    bool signalled = false, killed = false;
    {
        std::unique_lock<std::mutex> lock(sink.mutex);
        size_t seen = 0;
        while (sink.open > 0) {
            if (sink.changed.wait_until(lock, deadline) == std::cv_status::timeout &&
                std::chrono::steady_clock::now() >= deadline) {
                run.timed_out = true;
                TerminateProcess(pi.hProcess, 1);
                break;
            }
            if (sink.out.size() + sink.err.size() == seen) continue;
            seen = sink.out.size() + sink.err.size();
            const std::string out = sink.out, err = sink.err;
            lock.unlock();
            if (in_write != nullptr && setup.answer)
                if (auto text = setup.answer(out, err)) feed(*text);
            if (setup.signal && !signalled)
                if (const int sig = setup.signal(out, err); sig != 0) {
                    signalled = true;
                    if (sig == SIGTERM) {
                        GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, pi.dwProcessId);
                    } else {
                        // SIGKILL, and SIGINT, which no call sends to one process
                        TerminateProcess(pi.hProcess, 1);
                        killed = true;
                    }
                }
            lock.lock();
        }
    }
    if (in_write != nullptr) CloseHandle(in_write);
    WaitForSingleObject(pi.hProcess, INFINITE);
    // The pipes close when the process and whatever it started are gone.
    out_thread.join();
    err_thread.join();
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!run.timed_out && !killed) run.status = static_cast<int>(code);
    run.take_output(sink.out, sink.err);
    return run;
}

}  // namespace quillet::e2e
