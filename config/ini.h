// The settings file's text form and the section maps it fills: reading is tolerant (lines
// that do not fit are skipped), writing produces the layout the game process also reads.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config/mrvcfg.h"

namespace mrvcfg::ini {

struct Store {
  std::map<std::string, Section, std::less<>> sections;  // lower-case name to entries
  std::vector<std::string> order;                       // section names, first seen first
};

std::string Lower(std::string_view text);
bool SameName(std::string_view a, std::string_view b);  // equal ignoring ASCII case

// The section (name already lower case), created and registered in `order` when missing.
Section& Open(Store& store, std::string_view name);
// The section or null; never creates one.
Section* FindSection(Store& store, std::string_view name);
// The first entry, in byte-wise order, whose name equals `name` ignoring case, or end().
Section::iterator FindEntry(Section& section, std::string_view name);
// Replaces every entry named like `name` (ignoring case) by name = value.
void Put(Section& section, std::string_view name, std::string_view value);
// Removes a section from the map and from the order.
void Drop(Store& store, std::string_view name);

// True when the reader would give `value` back unchanged from a "name = value" line.
bool ValueFitsLine(std::string_view value);
// Why it would not, as a clause for the player ("settings.ini reads ..."); null when it would.
const char* WhyValueDoesNotFit(std::string_view value);

// Reads INI text into the store; returns the number of entry lines (duplicates included).
int Parse(std::string_view text, Store& store);

// The file text: `header` (comment lines), then the non-empty sections of `first` in that
// order, then the other non-empty sections in first-seen order.
std::string Format(const Store& store, const std::vector<std::string_view>& first,
                   std::string_view header);

}  // namespace mrvcfg::ini
