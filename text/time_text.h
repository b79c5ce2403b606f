#pragma once
// Time stamps and date texts. Unix times are counted from the epoch base
// 1970-01-01 08:00:00 local time (the Unix epoch in China Standard Time): the
// local date-time is taken as it is, with no zone conversion.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "text/clock.h"

namespace quillet {

// 13 digits (seconds since the epoch base, then milliseconds padded to 3), or
// the first 10 of them with seconds true.
std::string unix_time_text(const Clock& clock, bool seconds = false);
// Seconds since the epoch base of a local date-time.
int64_t unix_seconds_of(const DateTime& t);
DateTime datetime_of_unix_seconds(int64_t seconds);

enum class DateFormat {
    date_time,          // "2016-10-19 05:43:30" (also any value outside these)
    date_time_slashed,  // "2016/10/19 05:43:30"
    date,               // "2016-10-19"
    date_slashed,       // "2016/10/19"
    time,               // "05:43:30"
    compact_date,       // "20161019"
};
std::string format_datetime(const DateTime& t, DateFormat format = DateFormat::date_time);

// How format_date_cn separates the fields (any other value: chinese).
enum class DateStyle {
    chinese,  // "2016年10月19日 05时43分30秒"
    dashed,   // "2016-10-19 05:43:30"
    slashed,  // "2016/10/19 05/43/30"
    compact,  // "20161019054330"
};
// Which fields format_date_cn gives (any other value: date_time).
enum class DateParts { date_time, date, month_day, time, hour_minute, minute_second };
// Hours use the 24-hour clock.
std::string format_date_cn(const DateTime& t, DateStyle style = DateStyle::chinese,
                           DateParts parts = DateParts::date_time);

// A 10-digit Unix time gives "yyyy-M-dd HH:mm:ss"; any other length is read
// as milliseconds and gives "yyyy-M-d HH:mm:ss" (the script engine's date
// text rebuilt); text that is not a number gives empty.
std::string timestamp_to_text(std::string_view unix_text);

// Reads "yyyy-M-d", "yyyy-M-d H:m:s", "yyyy/M/d ..." and "yyyyMMdd" forms
// (blanks already removed or not); nullopt when unreadable or out of range.
std::optional<DateTime> parse_datetime(std::string_view text);

// Waits for duration while pump keeps the window responsive; returns true.
bool responsive_wait(Clock& clock, std::chrono::milliseconds duration,
                     const std::function<void()>& pump);

}  // namespace quillet
