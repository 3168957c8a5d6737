#pragma once
// A synthetic training country: vocational training institutions spread over the counties of
// the shipped division list, each with its register record and its two base tables of the
// school-base variant (zpxj11, zpxj21, zpxj31); every county that has institutions as one unit
// of the county-base variant holding their totals (zpfj11, zpfj21, zpfj31); and the country's
// summary of them all (zpz11, zpz21, zpz31). Every rule of the training checks holds by
// construction. One seed gives the same bytes on every machine.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "country/country.h"
#include "country/write.h"

namespace velm::bench {

struct TrainingConfig {
  std::uint64_t seed = 1;
  int institutions = 30000;
};

// The nine training tables in the order they are written and checked.
const std::vector<std::string>& trainingTables();

// Twelve-digit institution codes in code order: the county's six digits and a serial that
// never ends in "000" (such codes name areas).
std::vector<std::string> institutionCodes(const CountryLayout& layout);

// The nine tables in memory. Row captions come from the installation's row catalogue.
GeneratedTables generateTraining(const CountryLayout& layout, const model::Installation& inst);

// The file the training generator leaves in an installation it made.
constexpr const char* kTrainingMarkerName = "bench-training.txt";

// True when the folder holds a training country of this seed and size made by the generator.
bool holdsTrainingCountry(const fs::path& root, const TrainingConfig& cfg);
// Empty when the folder may receive the installation (absent, empty, or made by the training
// generator), else the reason.
std::string checkTrainingRoot(const fs::path& root);
// Makes the installation through the installer and writes the nine tables into it; the
// settings record at country level, school-base variant.
WriteStats writeTrainingInstallation(const fs::path& root, const TrainingConfig& cfg);

}  // namespace velm::bench
