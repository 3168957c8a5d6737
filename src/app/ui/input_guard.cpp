/*
 * Checks typed and pasted text by kind of character, form of number and length in bytes, and takes
 * out characters that text::representable() rejects. Line inputs go through
 * InputGuard::validate(), which cleans the text in place and then judges it; memo boxes go through
 * guardMemo(), which edits the document after each change. Both report removed characters through
 * a zero-delay timer, so the message comes after the edit.
 */
#include "app/ui/input_guard.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include "app/ui/widget_text.h"
#include "core/base/text.h"

namespace velm::app {

namespace {

bool takes(InputKind kind, QChar c) {
  switch (kind) {
    case InputKind::Number:
      return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
             c == QLatin1Char('.');
    case InputKind::Text:
      return true;
    case InputKind::Digits:
      return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    case InputKind::Phone:
      return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
             QStringLiteral(" -+()/,.*#").contains(c);
  }
  return true;
}

// The length of the character starting at `at` (a surrogate pair is one character).
qsizetype charLength(const QString& s, qsizetype at) {
  return s.at(at).isHighSurrogate() && at + 1 < s.size() && s.at(at + 1).isLowSurrogate() ? 2 : 1;
}

}  // namespace

const char* const kUnsavableText = "含有无法保存的字符，请重新输入！";
const char* const kNumberTooWide = "输入的数值超出本栏宽度，请重新输入！";

bool dropUnsavable(QString& s, int* cursor) {
  if (text::representable(toUtf8(s))) return false;
  QString kept;
  kept.reserve(s.size());
  int moved = 0;
  for (qsizetype i = 0; i < s.size();) {
    const qsizetype n = charLength(s, i);
    const QString one = s.mid(i, n);
    if (text::representable(toUtf8(one))) {
      kept += one;
    } else if (cursor && i < *cursor) {
      // Only the part of a removed character that lies before the cursor counts: with a two-unit
      // character at index 3 and the cursor at 4, min(2, 1) moves the cursor back by 1.
      moved += static_cast<int>(std::min<qsizetype>(n, *cursor - i));
    }
    i += n;
  }
  if (cursor) *cursor -= moved;
  s = kept;
  return true;
}

QValidator::State InputGuard::validate(QString& input, int& pos) const {
  if (dropUnsavable(input, &pos)) {
    // The message waits until the keystroke or paste is over: no box inside validation.
    QTimer::singleShot(0, this, [this] { emit refused(fromUtf8(kUnsavableText)); });
  }
  for (QChar c : input)
    if (!takes(kind_, c) || (!allowed_.isEmpty() && !allowed_.contains(c))) return Invalid;
  if (kind_ == InputKind::Number) {
    qsizetype point = input.indexOf(QLatin1Char('.'));
    // The last minus may stand only at index 0, which refuses both "1-2" and "--1".
    if (input.lastIndexOf(QLatin1Char('-')) > 0) return Invalid;
    // With two decimals, "1.25" has 4 - 1 - 1 = 2 digits after the point and passes, while "1.255"
    // has 3 and is refused; with no decimals any point is refused.
    if (point >= 0 && (decimals_ == 0 || input.indexOf(QLatin1Char('.'), point + 1) >= 0 ||
                       input.size() - point - 1 > decimals_))
      return Invalid;
    int digits = 0;
    for (QChar c : input) digits += c.isDigit() ? 1 : 0;
    if (digits > 18) return Invalid;  // beyond any numeric field
    // A lone minus or a trailing point may be a number still being typed, so it can stay in the
    // box without counting as finished. Empty text is acceptable.
    if (input == QLatin1String("-") || input.endsWith(QLatin1Char('.'))) return Intermediate;
    return Acceptable;
  }
  // The limit counts GBK bytes, not characters: two Chinese characters take 4. Numbers have
  // returned above and never reach this test.
  if (maxBytes_ > 0 && static_cast<int>(toGbk(input).size()) > maxBytes_) {
    // The box is full: the keystroke is not taken, and the user hears so.
    QApplication::beep();
    return Invalid;
  }
  return Acceptable;
}

void guardMemo(QPlainTextEdit* box, std::function<void(const QString&)> refused) {
  // Removing text emits textChanged again; the flag, shared by the handler's copies, makes that
  // nested call return at once.
  auto busy = std::make_shared<bool>(false);
  QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, busy, refused] {
    if (*busy || text::representable(toUtf8(box->toPlainText()))) return;
    *busy = true;
    // The refused characters go as part of the edit that brought them, so one undo step
    // still takes back exactly what was typed or pasted.
    QTextCursor c(box->document());
    c.joinPreviousEditBlock();
    for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next()) {
      const QString line = b.text();
      // The line is walked from its end, so a removal does not shift the positions still to be
      // checked.
      for (qsizetype i = line.size(); i > 0;) {
        qsizetype start = i - 1;
        if (start > 0 && line.at(start).isLowSurrogate() && line.at(start - 1).isHighSurrogate())
          --start;
        if (!text::representable(toUtf8(line.mid(start, i - start)))) {
          c.setPosition(b.position() + static_cast<int>(start));
          c.setPosition(b.position() + static_cast<int>(i), QTextCursor::KeepAnchor);
          c.removeSelectedText();
        }
        i = start;
      }
    }
    c.endEditBlock();
    *busy = false;
    QPointer<QPlainTextEdit> keep(box);
    QTimer::singleShot(0, box, [refused] { refused(fromUtf8(kUnsavableText)); });
  });
}

}  // namespace velm::app
