#pragma once
// The pads "基表过录" and "基表迭加": the grouping screen (djgllevl) that both share, the
// single-table screens (glj1, djj1) and the three batches over the seventeen base tables
// ("全部基表过录", "全部基表过录(缺少的学校补齐)", "全部基表迭加"). Transcriptions end in the
// viewer xxerr3, overlays in xxerr6; leaving the viewer clears the menu lock.
namespace velm::app {

struct AppContext;
class Registry;

void openGroupingChoice(AppContext& ctx);
// glj1 (transcription: true) or djj1 (overlay).
void openBaseChoice(AppContext& ctx, bool transcription);

enum class BaseBatch { Transcription, FilledTranscription, Overlay };
void runBaseBatch(AppContext& ctx, BaseBatch kind);

// Registers djgllevl, glj1, djj1, gljall, gljbdmall, djjall and the programs gglzjjal and
// gglzjjalbdm (arguments: the table code, then "true" for a transcription or "false" for an
// overlay); and the training edition's programs gglzpz21, gglzpz31, gglzpz11, gglzpzal and
// gglzpxjal, each run by itself into its viewer.
void registerBaseTranscribe(Registry& r);

}  // namespace velm::app
