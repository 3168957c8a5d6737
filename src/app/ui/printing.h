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
// The font of the printed page (printer, PDF, preview), apart from the screens': a face whose
// glyphs each have one character of their own, so that the text of a PDF reads back as printed
// (faces that share a glyph between an ideograph and its radical give the radical), with a
// Latin character exactly half a Chinese one wide, as the page's half-em grid places them.
QFont paperFont();

// Applies the chosen printer (if any) to a printer object.
void usePrinterOfSettings(AppContext& ctx, QPrinter& printer);
// The printer of the printer set-up's dialog: the one of the settings; without a printer on the
// system, the PDF file the dialog offers lies in the reports folder, where the prints go.
void preparePrinterSetup(AppContext& ctx, QPrinter& printer);
// Remembers the printer chosen in a print dialog.
void rememberPrinter(AppContext& ctx, const QPrinter& printer);

// The PDF file a print writes when the system has no printer: the document's title in the
// installation's reports folder ("\Velmarcorine\reports\全部综表打印.pdf").
QString reportsPdfPath(AppContext& ctx, const std::string& title);

// Where a written file is, as the user goes to it: its absolute path in the desktop's form.
QString placeOf(const AppContext& ctx, const QString& path);

// Writes a document as the PDF of `name` in the reports folder (a batch run without a
// printer): a file of that name already there is replaced only when the user says so, else
// the first free name "<name>(2).pdf" … is taken. Says what was written and where, or that
// nothing could be; false then.
bool writeReportsPdf(AppContext& ctx, const print::Document& doc, const std::string& name);

// Previews a document; a failure is shown in "信息窗口", and a PDF the preview wrote is named
// with its place. False when it failed.
bool previewDocument(AppContext& ctx, const print::Document& doc);

// Previews a listing: every column, over as many pages as it needs (print/listing.h).
void printListing(AppContext& ctx, const print::Listing& listing);
// A listing of whole lines (a report's), without a heading, named after the report's title
// line (its first line with text).
void printListing(AppContext& ctx, const QStringList& lines);

}  // namespace velm::app
