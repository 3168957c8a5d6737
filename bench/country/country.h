#pragma once
// A synthetic country for the benchmarks and their tests: the 31 provinces with their
// prefectures and counties of the shipped division list, schools spread over the counties,
// and for every school its register record and the eighteen base tables filled the way the
// entry screens hold them, every rule of the checks holding by construction. One seed gives
// the same bytes on every machine.
//
// The country is laid out first (which county gets how many schools); each school's data
// then comes from a random stream of its own, so an area's subset holds exactly the records
// the whole country holds for it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/dbf/table.h"
#include "core/model/installation.h"

namespace velm::bench {

namespace fs = std::filesystem;

struct CountryConfig {
  std::uint64_t seed = 1;
  int schools = 12000;
};

// One division of the shipped list (GBK name).
struct Division {
  std::string code;  // ten digits
  std::string name;
  int level = 0;  // 2 province, 3 prefecture, 4 county
};

// The register and the eighteen base tables in the order of a report set.
const std::vector<std::string>& setTables();

// Where the schools of the country lie.
class CountryLayout {
 public:
  explicit CountryLayout(const CountryConfig& cfg);

  const CountryConfig& config() const { return cfg_; }
  const std::vector<Division>& divisions() const { return divisions_; }
  const Division* division(const std::string& code) const;
  // School codes in code order.
  const std::vector<std::string>& schoolCodes() const { return codes_; }
  // Number of schools whose code begins with the prefix.
  std::size_t schoolsIn(const std::string& prefix) const;

 private:
  CountryConfig cfg_;
  std::vector<Division> divisions_;
  std::map<std::string, std::size_t> byCode_;
  std::vector<std::string> codes_;
};

// What the generator reads of an installation's shipped catalogues.
struct Catalogues {
  std::map<std::string, std::string> captions;  // tabcode + "|" + bh -> caption (GBK)
  struct Specialty {
    std::string code4;  // catalogue code: subject class (2) + 2 more
    std::string name;   // GBK
  };
  std::vector<Specialty> specialties;
  bool standInSpecialties = false;  // the catalogue was empty: the stand-in list is used
  struct Sponsor {
    std::string code, name;  // GBK
  };
  std::vector<Sponsor> sponsors;
  std::map<std::string, std::string> typeNames;  // bxlx -> name (GBK)
};

Catalogues loadCatalogues(const model::Installation& inst);
// The stand-in specialty catalogue: per subject class "01" to "19" its catch-all "cc99".
std::vector<Catalogues::Specialty> standInSpecialties();

// The tables of one generation, by name, in set order.
struct GeneratedTables {
  std::vector<std::pair<std::string, dbf::Table>> tables;
  std::size_t schools = 0;
  dbf::Table* find(const std::string& name);
};

// Generates the register and the base tables of the schools whose code begins with prefix
// (empty: the whole country). Structures come from the table declarations.
GeneratedTables generateSchools(const CountryLayout& layout, const Catalogues& cat,
                                const std::string& prefix);

// Fills the contact fields (post code, address, phone, e-mail, head, filler, nature code)
// of every department record of xxjdm, the country's "0000000000" included.
void fillDepartments(dbf::Table& xxjdm, const CountryLayout& layout);

}  // namespace velm::bench
