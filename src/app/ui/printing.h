#pragma once
// The one print path of every screen: documents laid out in core go to a preview (or, for the
// direct runs, to the printer) through the print output; the printer chosen in the printer
// set-up (kept in the installation's settings) serves every print and preview.
#include <QString>
#include <QStringList>

#include "core/print/document.h"
#include "core/print/listing.h"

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

// The PDF file a print writes when the system has no printer: the document's title in the
// installation's reports folder ("\Velmarcorine\reports\全部综表打印.pdf").
QString reportsPdfPath(AppContext& ctx, const std::string& title);

// Previews a document; a failure is shown in "信息窗口". False when it failed.
bool previewDocument(AppContext& ctx, const print::Document& doc);

// Previews a listing: every column, over as many pages as it needs (print/listing.h).
void printListing(AppContext& ctx, const print::Listing& listing);
// A listing of whole lines (a report's), without a heading.
void printListing(AppContext& ctx, const QStringList& lines);

}  // namespace velm::app
