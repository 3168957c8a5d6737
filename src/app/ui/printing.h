#pragma once
// Printing of plain listings: the printer chosen in the printer set-up (kept in the
// installation's settings) serves every print and preview.
#include <QString>
#include <QStringList>

class QPrinter;

namespace velm::app {

struct AppContext;

// Applies the chosen printer (if any) to a printer object.
void usePrinterOfSettings(AppContext& ctx, QPrinter& printer);
// Remembers the printer chosen in a print dialog.
void rememberPrinter(AppContext& ctx, const QPrinter& printer);

// Lays out lines of text in a monospaced font, page after page, without line numbers.
void printLines(QPrinter& printer, const QStringList& lines);
// Prints lines to the chosen printer, through a preview when asked.
void printListing(AppContext& ctx, const QStringList& lines, bool preview);

}  // namespace velm::app
