/*
 * Finds the missing stretches in a set of clocks and renders them as text for people or for the
 * page.
 */
#include "huecos.h"

namespace mv::foto {

std::vector<Tramo> huecos(const std::set<long>& relojes) {
  std::vector<Tramo> v;
  // -1 means no clock seen yet, so clocks must not be negative. For 3, 4, 7 and 10 the result is 5
  // to 6 and 8 to 9; an empty set or a single clock gives none.
  long anterior = -1;
  for (long r : relojes) {
    if (anterior >= 0 && r > anterior + 1) v.emplace_back(anterior + 1, r - 1);
    anterior = r;
  }
  return v;
}

std::string decir_tramos(const std::vector<Tramo>& tramos) {
  std::string s;
  for (std::size_t i = 0; i < tramos.size(); ++i) {
    if (i) s += i + 1 == tramos.size() ? " y " : ", ";
    const auto [a, b] = tramos[i];
    s += std::to_string(a);
    if (b > a) s += " a " + std::to_string(b);
  }
  return s;
}

long cuantos(const std::vector<Tramo>& tramos) {
  long n = 0;
  // Both ends count, so 64 to 127 is 64 clocks.
  for (const auto& [a, b] : tramos) n += b - a + 1;
  return n;
}

std::string tramos_js(const std::vector<Tramo>& tramos) {
  std::string s = "[";
  for (std::size_t i = 0; i < tramos.size(); ++i)
    s += (i ? ", [" : "[") + std::to_string(tramos[i].first) + ", " +
         std::to_string(tramos[i].second) + "]";
  return s + "]";
}

}  // namespace mv::foto
