// A data set `factor` times as large as a given one: every page of the source
// repeated, so the character and phrase statistics stay those of the real
// pages. Streams the pages through the data-set writer, as the builder does.
#pragma once

#include <string>

namespace tenseki::bench {

struct ScaleReport {
  unsigned records = 0;
  double seconds = 0;         // store and the three indexes
  unsigned long long bytes = 0;  // the three indexes
};

// False with a reason; the record count is capped at the format's limit.
bool ScaleDataSet(const std::string& from, const std::string& to, unsigned factor,
                  ScaleReport& report, std::string* error);

}  // namespace tenseki::bench
