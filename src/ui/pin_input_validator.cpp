/*
 * Cleans the text in place and accepts what is left, even when that is empty.
 */
#include "ui/pin_input_validator.h"

namespace nuv::ui {

QValidator::State PinInputValidator::validate(QString& input, int& pos) const {
    QString digits;
    digits.reserve(input.size());
    int cursor = 0;
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
            // Only digits before the cursor move it: "1a2" with pos 2 becomes "12" with pos 1.
            if (i < pos) ++cursor;
        }
    }
    digits.truncate(kMaxLength);
    input = digits;
    pos = qMin(cursor, int(digits.size()));
    return Acceptable;
}

}  // namespace nuv::ui
