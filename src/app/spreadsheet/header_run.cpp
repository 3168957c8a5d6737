#include "app/spreadsheet/header_run.h"

#include <optional>

#include "app/exchange/exchange_screens.h"
#include "app/spreadsheet/first_page_print.h"
#include "app/ui/app_context.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/widget_text.h"
#include "core/base/text.h"
#include "core/model/flags.h"
#include "core/spreadsheet/header_export.h"

namespace velm::app {

void runHeaderWorkbooks(AppContext& ctx, const spreadsheet::HeaderExport& e,
                        const std::filesystem::path& folder, const std::string& code) {
  const model::Installation& inst = ctx.installation;
  std::string closing;
  std::size_t files = 0;
  bool cancelled = false;
  std::optional<FirstPagePrinter> printer;
  {
    ExchangeHost host(ctx);
    runOperation(ctx, [&](Operation&) {
      spreadsheet::Written written;
      model::RunContext run(inst);
      if (!e.printBatch.empty()) {
        const std::string school =
            e.filter == spreadsheet::HeaderExport::Filter::School
                ? std::string(text::trim(model::readFlag(inst, e.settings, "xxdm")))
                : "";
        printer.emplace(ctx, e.printBatch, e.pdf, school);
        written = [&](const std::string& c) { printer->print(run, c, e.transcription); };
      }
      spreadsheet::HeaderResult r =
          code.empty() ? spreadsheet::runHeaderExport(inst, e, folder, host, 0, written)
                       : spreadsheet::runHeaderTable(inst, e, code, folder, host, 0, written);
      cancelled = r.cancelled;
      closing = r.closing();
      files = r.written.size();
    });
    if (printer && !cancelled)
      for (const QString& n : printer->finish()) host.notice(toUtf8(n));
    if (!cancelled && !closing.empty()) showExportEnd(ctx, host, closing, files, folder);
  }
  ctx.lock.clear();
}

}  // namespace velm::app
