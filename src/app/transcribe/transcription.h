#pragma once
// The pad "综表过录": the transcription level screen (gllevel, ui/flag_choice_screen.h), the
// single-table screen (glz1, ui/choice_screen.h) and the all-tables batch "全部综表过录" (glzall).
// The runs end in the transcription-report viewer xxerr3, whose exit clears the menu lock; the
// members run by their fixed program names ggl<code>.

#include <QString>
#include <string>

namespace velm::app {

struct AppContext;
class Registry;

void openTranscriptionLevel(AppContext& ctx);
// The same level choice under another screen name, stored in another settings table.
void openTranscriptionLevel(AppContext& ctx, const QString& screen, const std::string& settings);
void openTranscriptionChoice(AppContext& ctx);

// The all-tables batch: the report titled; at school level only the refusal, else the
// operation picture while the 85 members run, the resting picture, then xxerr3.
void runAllTranscriptions(AppContext& ctx);

// Registers gllevel, glz1, glzall and the 85 programs ggl<code>, and the base-table
// transcription (base_transcription.h).
void registerTranscribe(Registry& r);

}  // namespace velm::app
