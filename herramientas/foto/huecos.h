// What an atlas lacks: the clocks between its first and its last that it holds no run of,
// as ranges, told to the user and written for the page.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mv::foto {

using Tramo = std::pair<long, long>;  // clocks desde..hasta, both in

// The ranges between the lowest and the highest of relojes that are not in it, in order.
std::vector<Tramo> huecos(const std::set<long>& relojes);

// "64 a 127, 130 y 200 a 201": the ranges as the messages and the page say them.
std::string decir_tramos(const std::vector<Tramo>& tramos);

// The clocks in the ranges.
long cuantos(const std::vector<Tramo>& tramos);

// The ranges as a JSON array of [desde, hasta] pairs.
std::string tramos_js(const std::vector<Tramo>& tramos);

}  // namespace mv::foto
