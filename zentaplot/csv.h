// CSV files: a header row of column names with units, then one row per point, numbers in
// the shortest form that reads back to the same double; an undefined value is left empty.
#pragma once
#include <string>
#include <vector>

#include "zentaplot/data.h"
#include "zentaplot/waveform.h"

namespace zp {


// With other nodes (--node 1,4,7): one group of columns a node, "node4_dB".
std::string response_csv(const Response& r, const std::vector<Response>& other_nodes = {});
std::string waveform_csv(const Waveform& w);
std::string time_csv(const TimeSeries& t);
std::string rebuilt_csv(const Rebuilt& r);  // the waveform rebuilt from its coefficients

}  // namespace zp
