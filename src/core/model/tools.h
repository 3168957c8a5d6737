#pragma once
// The small tools of the shell that are plain logic: the survey year, the calculator lookup,
// the e-mail address of a new report message.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/installation.h"

namespace velm::model {

// The year after a typed survey year, right-aligned in four characters (an empty box gives
// "   1", as the number it holds is zero).
std::string followingYear(std::string_view year);
// Stores the survey year and the year after it in local\year1.
void storeSurveyYear(const Installation& inst, std::string_view year);

// The calculator program: the setting when it names one, else the first of gnome-calculator,
// kcalc, galculator, xcalc found on PATH.
std::optional<std::string> findCalculator(std::string_view setting);

// The first of the names (a path, or a program on PATH) that can be run.
std::optional<std::string> findProgram(const std::vector<std::string>& names);

// The spreadsheet program and the arguments that open it on a new, empty workbook; nothing
// when none is installed.
struct Launch {
  std::string program;
  std::vector<std::string> args;
};
std::optional<Launch> findSpreadsheetProgram();

// The address of a new message without recipient and with the report subject.
std::string reportMailUrl();

}  // namespace velm::model
