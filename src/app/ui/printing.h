#pragma once
// Printing of plain listings: the printer chosen in the printer set-up (kept in the
// installation's settings) serves every print and preview.
#include <QString>
#include <QStringList>

class QFont;
class QPrinter;

namespace velm::app {

struct AppContext;

// The fixed-pitch font of listings on screen and on paper: a Chinese character takes exactly
// two Latin columns, so the blanks that line up a listing's columns line them up when shown.
QFont listingFont();

// Applies the chosen printer (if any) to a printer object.
void usePrinterOfSettings(AppContext& ctx, QPrinter& printer);
// Remembers the printer chosen in a print dialog.
void rememberPrinter(AppContext& ctx, const QPrinter& printer);

// Lays out lines of text in the listing font, page after page, without line numbers. False
// when the printer could not be started.
bool printLines(QPrinter& printer, const QStringList& lines);
// The one print path of every screen: a preview on the printer of the settings, from which the
// user prints; with no printer on the system the preview offers a PDF file instead. A failure
// is shown in "信息窗口".
void printListing(AppContext& ctx, const QStringList& lines);

}  // namespace velm::app
