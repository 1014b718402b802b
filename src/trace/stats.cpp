#include "trace/stats.h"

namespace trace {

TraceStats Stats;

}  // namespace trace
