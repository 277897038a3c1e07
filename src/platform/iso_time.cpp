#include "platform/iso_time.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdio>

namespace nuv::platform {

namespace {

using std::chrono::microseconds;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

std::string format(WallTime time, bool utc) {
    const std::int64_t us = time.time_since_epoch().count();
    const std::int64_t ms = floorDiv(us, 1000);
    const int subMicros = int(us - ms * 1000);
    const QDateTime dt = utc ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
                             : QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    const QDate d = dt.date();
    const QTime t = dt.time();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", d.year(), d.month(), d.day(),
                  t.hour(), t.minute(), t.second(), t.msec());
    std::string out(buf);
    if (subMicros != 0) {
        std::snprintf(buf, sizeof buf, "%03d", subMicros);
        out += buf;
    }
    if (utc) out += 'Z';
    return out;
}

class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}
    bool done() const { return pos_ == s_.size(); }
    char peek() const { return done() ? '\0' : s_[pos_]; }
    bool take(char c) {
        if (peek() != c) return false;
        ++pos_;
        return true;
    }
    // Exactly n digits.
    std::optional<int> digits(int n) {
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
            if (count < 6) v = v * 10 + (peek() - '0');
            ++count;
            ++pos_;
        }
        if (count == 0) return std::nullopt;
        for (int i = count; i < 6; ++i) v *= 10;
        return v;
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace

std::string formatUtcIso(WallTime time) { return format(time, true); }

std::string formatLocalIso(WallTime time) { return format(time, false); }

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
    std::optional<int> offsetSeconds;
    if (r.take('Z') || r.take('z')) {
        offsetSeconds = 0;
    } else if (r.peek() == '+' || r.peek() == '-') {
        const int sign = r.peek() == '-' ? -1 : 1;
        r.take(r.peek());
        const auto oh = r.digits(2);
        if (!oh) return std::nullopt;
        int om = 0;
        if (!r.done()) {
            r.take(':');
            const auto m = r.digits(2);
            if (!m) return std::nullopt;
            om = *m;
        }
        offsetSeconds = sign * (*oh * 3600 + om * 60);
    }
    if (!r.done()) return std::nullopt;

    const QDate date(*year, *month, *day);
    const QTime time(hour, minute, second, micros / 1000);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const QDateTime dt = offsetSeconds ? QDateTime(date, time, Qt::OffsetFromUTC, *offsetSeconds)
                                       : QDateTime(date, time);
    if (!dt.isValid()) return std::nullopt;
    return WallTime(microseconds(dt.toMSecsSinceEpoch() * 1000 + micros % 1000));
}

}  // namespace nuv::platform
