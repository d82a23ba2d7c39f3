#pragma once
// The evidence in words a player reads before a bet. Every text of these figures is here.

#include <string>

namespace qivra {

// "证据值 40：若只是运气，出现这样的证据的可能不超过 1/40" above 1, and
// "证据值 0.3：没有超出运气的证据" at 1 or below (1 is where every hypothesis starts). A value
// that is not a number reads as 1, a negative one as 0, +inf as "极大".
std::string EvidenceText(double evidence);

// The number alone, with one or two significant figures: "0.3", "4.5", "40", "1200",
// "1.2e+05".
std::string EvidenceNumberText(double evidence);

}  // namespace qivra
