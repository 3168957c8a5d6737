#pragma once
// The one boundary between the text of tables and the text of widgets. Tables hold GBK bytes;
// the core's own texts (messages, captions read from data) are UTF-8; widgets take QString.
// Every conversion a screen makes goes through these four, so a name says which one it is.
#include <QString>
#include <string>
#include <string_view>

namespace velm::app {

// Table bytes (GBK) for a widget.
QString fromGbk(std::string_view gbk);
// A widget's text as table bytes (GBK); characters GBK cannot hold become '?'.
std::string toGbk(const QString& text);
// A UTF-8 text of the core for a widget.
QString fromUtf8(std::string_view utf8);
// A widget's text as UTF-8 for the core.
std::string toUtf8(const QString& text);

}  // namespace velm::app
