#pragma once
// The single writer of the log box: "[HH:mm:ss]" in black, then the message
// in its colour and CR LF. Callable from any thread; a call returns when its
// line is in the box, so one job's lines keep their order.
#include <mutex>
#include <string>

#include "text/clock.h"
#include "window_port/view.h"

namespace quillet {

class LogSink {
  public:
    LogSink(View& view, Clock& clock) : view_(view), clock_(clock) {}
    void append(const std::string& text, Rgb colour);

    // The program's own notes: "[提示]" and the text (GBK), in the colour
    // that says what the line reports.
    void progress(const std::string& text);  // navy: work under way
    void answered(const std::string& text);  // green: what the work got
    void failed(const std::string& text);    // red: what went wrong
    void warning(const std::string& text);   // red: a caution to the user
    // The vendor's word to every user: "[公告]" and the text, in blue.
    void announcement(const std::string& text);

  private:
    View& view_;
    Clock& clock_;
    // Only ever tried (see append): a caller on the user-interface thread
    // keeps pumping while a worker holding it waits for that thread.
    std::timed_mutex mutex_;
};

}  // namespace quillet
