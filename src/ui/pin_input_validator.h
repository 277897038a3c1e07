#pragma once

#include <QValidator>
#include <QtQml/qqmlregistration.h>

namespace nuv::ui {

// The input rule of every PIN field: only the digits 0 to 9, at most 12 of
// them. Other characters are dropped as they are typed or pasted (the rest of
// a paste is kept), and text beyond the 12th digit is cut.
class PinInputValidator : public QValidator {
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr int kMaxLength = 12;

    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

}  // namespace nuv::ui
