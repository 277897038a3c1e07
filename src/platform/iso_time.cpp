/*
 * Converts between microsecond wall times and ISO-8601 text. Both writers split an instant into a
 * date and the microseconds of its day, then share one formatter. One parser accepts just the
 * exact UTC form that the UTC writer produces, working on fixed positions; the other walks a
 * cursor over looser input with optional time, seconds, fraction and offset. Both parsers return
 * nothing for text they refuse, while the UTC writer throws for a time outside its range.
 */
#include "platform/iso_time.h"

#include "base/errors.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <chrono>
#include <cstdio>
#include <string>

namespace nuv::platform {

namespace {

using std::chrono::microseconds;

// Rounds toward negative infinity where C++ division rounds toward zero, for times before 1970.
// With a = -1 and b = 1000 the quotient 0 becomes -1, which leaves a remainder of 999, not -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// The instants of 0000-01-01T00:00:00Z and 9999-12-31T23:59:59.999999Z.
constexpr std::int64_t kFirstWritable = -62'167'219'200'000'000;
constexpr std::int64_t kLastWritable = 253'402'300'799'999'999;

// Expects microsOfDay from 0 up to, but not including, one day. Three fraction digits are written
// at all times and three more only when they are not zero: 123000 gives ".123", 123456 gives
// ".123456".
std::string format(int year, unsigned month, unsigned day, std::int64_t microsOfDay, bool utc) {
    const std::int64_t seconds = microsOfDay / 1'000'000;
    const int micros = int(microsOfDay % 1'000'000);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03d", year, month, day, int(seconds / 3600),
                  int(seconds / 60 % 60), int(seconds % 60), micros / 1000);
    std::string out(buf);
    if (micros % 1000 != 0) {
        std::snprintf(buf, sizeof buf, "%03d", micros % 1000);
        out += buf;
    }
    if (utc) out += 'Z';
    return out;
}

std::string formatLocal(WallTime time) {
    const std::int64_t us = time.time_since_epoch().count();
    // QDateTime counts in milliseconds, so the microseconds below one are split off here and added
    // back after the conversion to local time.
    const std::int64_t ms = floorDiv(us, 1000);
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    const QDate d = dt.date();
    return format(d.year(), unsigned(d.month()), unsigned(d.day()),
                  std::int64_t(dt.time().msecsSinceStartOfDay()) * 1000 + (us - ms * 1000), false);
}

class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}
    bool done() const { return pos_ == s_.size(); }
    // The NUL at the end matches no digit or separator, so callers can test the next character
    // without checking for the end first.
    char peek() const { return done() ? '\0' : s_[pos_]; }
    bool take(char c) {
        if (peek() != c) return false;
        ++pos_;
        return true;
    }
    // Exactly n digits.
    std::optional<int> digits(int n) {
        // A failure leaves the digits read so far consumed; the parser gives up then, so nothing
        // is rewound.
        int v = 0;
        for (int i = 0; i < n; ++i) {
            const char c = peek();
            if (c < '0' || c > '9') return std::nullopt;
            v = v * 10 + (c - '0');
            ++pos_;
        }
        return v;
    }
    // One or more digits, as microseconds of a fraction (rounded like a
    // fraction of a second is: extra digits are cut).
    std::optional<int> fractionMicros() {
        int v = 0, count = 0;
        while (peek() >= '0' && peek() <= '9') {
            // Digits past the sixth are consumed but not added, which also keeps v below 1,000,000
            // however long the fraction is.
            if (count < 6) v = v * 10 + (peek() - '0');
            ++count;
            ++pos_;
        }
        if (count == 0) return std::nullopt;
        // Scales a short fraction up: "5" becomes 500000 and "25" becomes 250000.
        for (int i = count; i < 6; ++i) v *= 10;
        return v;
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace

std::string formatUtcIso(WallTime time) {
    using namespace std::chrono;
    const std::int64_t us = time.time_since_epoch().count();
    // Outside these bounds the year would not fit in four unsigned digits.
    if (us < kFirstWritable || us > kLastWritable) {
        throw RangeError("time", "Only times within the years 0000 to 9999 can be written in ISO-8601 form",
                         std::to_string(us) + " microseconds after 1970-01-01T00:00:00Z");
    }
    // Floor, not truncation, picks the midnight at or before the time, so the time of day stays
    // non-negative before 1970 too.
    const sys_days midnight = floor<days>(time);
    const year_month_day date(midnight);
    return format(int(date.year()), unsigned(date.month()), unsigned(date.day()), (time - midnight).count(), true);
}

std::string formatLocalIso(WallTime time) { return formatLocal(time); }

std::optional<WallTime> parseUtcIsoAsWritten(std::string_view text) {
    using namespace std::chrono;
    // "YYYY-MM-DDTHH:MM:SS.mmm" then "Z", or three more digits and "Z".
    if (text.size() != 24 && text.size() != 27) return std::nullopt;
    // One shape serves both lengths: the loop stops before the last character, which must be 'Z'
    // in either case and is checked on its own.
    static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd.ddddddZ";
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const char want = kShape[i];
        const char c = text[i];
        if (want == 'd' ? (c < '0' || c > '9') : c != want) return std::nullopt;
    }
    if (text.back() != 'Z') return std::nullopt;
    const auto number = [&](std::size_t at, std::size_t count) {
        int v = 0;
        for (std::size_t i = at; i < at + count; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    const year_month_day date{year(number(0, 4)), month(unsigned(number(5, 2))), day(unsigned(number(8, 2)))};
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    const int micros = number(20, 3) * 1000 + (text.size() == 27 ? number(23, 3) : 0);
    // Three more digits are written only when they are not zero.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59 || (text.size() == 27 && micros % 1000 == 0)) {
        return std::nullopt;
    }
    return WallTime(sys_days(date).time_since_epoch() + hours(hour) + minutes(minute) + seconds(second) +
                    microseconds(micros));
}

std::optional<WallTime> parseIsoTime(std::string_view text) {
    Reader r(text);
    const auto year = r.digits(4);
    if (!year || !r.take('-')) return std::nullopt;
    const auto month = r.digits(2);
    if (!month || !r.take('-')) return std::nullopt;
    const auto day = r.digits(2);
    if (!day) return std::nullopt;
    int hour = 0, minute = 0, second = 0, micros = 0;
    if (r.take('T') || r.take(' ')) {
        const auto h = r.digits(2);
        if (!h) return std::nullopt;
        hour = *h;
        // The colon is optional, so both "10:20" and "1020" are read.
        r.take(':');
        const auto mi = r.digits(2);
        if (!mi) return std::nullopt;
        minute = *mi;
        if (r.peek() == ':' || (r.peek() >= '0' && r.peek() <= '9')) {
            r.take(':');
            const auto se = r.digits(2);
            if (!se) return std::nullopt;
            second = *se;
            if (r.take('.') || r.take(',')) {
                const auto f = r.fractionMicros();
                if (!f) return std::nullopt;
                micros = *f;
            }
        }
    }
    // Stays empty when the text names no zone, which means local time; zero means UTC.
    std::optional<int> offsetSeconds;
    if (r.take('Z') || r.take('z')) {
        offsetSeconds = 0;
    } else if (r.peek() == '+' || r.peek() == '-') {
        const int sign = r.peek() == '-' ? -1 : 1;
        r.take(r.peek());
        const auto oh = r.digits(2);
        if (!oh) return std::nullopt;
        int om = 0;
        // Minutes may be left out, and so may the colon: "+02", "+0200" and "+02:00" give the same
        // offset.
        if (!r.done()) {
            r.take(':');
            const auto m = r.digits(2);
            if (!m) return std::nullopt;
            om = *m;
        }
        // The sign covers the minutes too: "-05:30" gives -(18000 + 1800) = -19800 seconds.
        offsetSeconds = sign * (*oh * 3600 + om * 60);
    }
    if (!r.done()) return std::nullopt;

    const QDate date(*year, *month, *day);
    const QTime time(hour, minute, second, micros / 1000);
    // Field ranges are checked here, as the reader only made sure of digits.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const QDateTime dt = offsetSeconds ? QDateTime(date, time, Qt::OffsetFromUTC, *offsetSeconds)
                                       : QDateTime(date, time);
    if (!dt.isValid()) return std::nullopt;
    // QTime took whole milliseconds only, so the last three digits are added back: of 123456
    // microseconds, 123 ms went through QDateTime and 456 are added here.
    return WallTime(microseconds(dt.toMSecsSinceEpoch() * 1000 + micros % 1000));
}

}  // namespace nuv::platform
