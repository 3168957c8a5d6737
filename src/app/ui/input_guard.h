#pragma once
// The one guard over every text input of the program (grid cells, boxes, editable lists, memo
// boxes; typed or pasted): a character GBK cannot hold is taken out again, the rest of the
// text and the cursor stay, and one message says why. Boxes and cells also refuse input
// beyond their field's width in bytes and characters their kind does not take.
#include <QString>
#include <QValidator>
#include <functional>

class QPlainTextEdit;

namespace velm::app {

// What a box or a cell accepts.
enum class InputKind {
  Text,    // anything, up to the width in bytes
  Digits,  // 0-9 only
  Phone,   // digits, blanks and the signs of phone numbers
  Number,  // a leading minus, digits and, with decimals, a point and at most that many
};

// "含有无法保存的字符，请重新输入！"
extern const char* const kUnsavableText;
// "输入的数值超出本栏宽度，请重新输入！"
extern const char* const kNumberTooWide;

// The text without the characters GBK cannot hold; `cursor` (when given) moves with the text
// before it. Returns whether anything was taken out.
bool dropUnsavable(QString& text, int* cursor = nullptr);

// The validator of a line edit or an editable list. It reports `refused` with the message
// once the keystroke or paste is over.
class InputGuard : public QValidator {
  Q_OBJECT
 public:
  InputGuard(InputKind kind, int maxBytes, QObject* parent = nullptr)
      : QValidator(parent), kind_(kind), maxBytes_(maxBytes) {}
  State validate(QString& input, int& pos) const override;
  void setDecimals(int decimals) { decimals_ = decimals; }
  // Only these characters are taken (empty: any the kind takes).
  void setAllowed(const QString& chars) { allowed_ = chars; }

 signals:
  void refused(const QString& message) const;

 private:
  InputKind kind_;
  int maxBytes_;
  int decimals_ = 0;
  QString allowed_;
};

// Guards a memo box the same way; `refused` shows the message.
void guardMemo(QPlainTextEdit* box, std::function<void(const QString&)> refused);

}  // namespace velm::app
