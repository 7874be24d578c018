// Random texts for comparing the backends through reading and summing:
// mostly numbers of every shape the reader accepts (long digit runs that
// leave the exact range, fractions, exponents up to the reader's cap, both
// separators), and now and then a near miss that must fail the same way.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace zoruka::testing {

class Texts {
 public:
  explicit Texts(std::uint64_t seed) : rng_(seed) {}

  std::uint64_t Below(std::uint64_t n) { return rng_() % n; }
  char Separator() { return Below(8) == 0 ? ',' : '.'; }

  std::string Number() {
    std::string t;
    if (Below(8) == 0) t.append(Below(3), ' ');
    if (Below(3) == 0) t += Below(2) == 0 ? '-' : '+';
    // Up to 19 digits read exactly; beyond, every digit is a rounded step.
    const std::uint64_t whole = Below(4) == 0 ? Below(60) : Below(20);
    Digits(t, whole);
    if (Below(2) == 0) {
      t += Below(16) == 0 ? ',' : '.';
      Digits(t, Below(4) == 0 ? Below(40) : Below(20));
    }
    if (Below(3) == 0) {
      t += Below(2) == 0 ? 'e' : 'E';
      const std::uint64_t sign = Below(3);
      if (sign != 0) t += sign == 1 ? '-' : '+';
      if (Below(8) == 0) t.append(Below(4), '0');
      // Mostly where values stay in range; sometimes up to and past the cap.
      const std::uint64_t magnitude = Below(4) == 0 ? Below(5200) : Below(4) == 0 ? 4900 + Below(60) : Below(400);
      if (Below(32) != 0) t += std::to_string(magnitude);
    }
    if (Below(8) == 0) t.append(Below(3), ' ');
    if (Below(64) == 0) t.insert(Below(t.size() + 1), 1, "x.-+e 0"[Below(7)]);
    return t;
  }

  // A list line: numbers, now and then one of the double's edges or a line
  // that is not a number, so that overflow and failures are compared too.
  std::string ListLine() {
    switch (Below(32)) {
      case 0:
        return "1.7976931348623157e308";
      case 1:
        return "-1e308";
      case 2:
        return "4.9406564584124654e-324";
      case 3:
        return "1e-330";
      case 4:
        return "abc";
      default:
        return Number();
    }
  }

 private:
  void Digits(std::string& t, std::uint64_t n) {
    // Runs of nines and zeros carry and cancel; plain random digits do not.
    const std::uint64_t style = Below(4);
    for (std::uint64_t i = 0; i < n; ++i) {
      const char d = style == 0 ? '9' : style == 1 && i > 0 ? '0' : static_cast<char>('0' + Below(10));
      t += d;
    }
  }

  std::mt19937_64 rng_;
};

}  // namespace zoruka::testing
