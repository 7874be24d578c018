// ゾルカ: adds up a column of numbers.
#include <memory>

#include "app/application.h"
#include "app/unit1.h"
#include "summation/decimal_separator.h"

int main(int argc, char** argv) {
  // Before the application object, which would otherwise be the first to
  // look at the locale.
  zoruka::LoadDecimalSeparator();
  zoruka::app::TApplication app(argc, argv);
  return zoruka::app::Start(app, argc > 0 ? argv[0] : nullptr,
                            [] { return std::unique_ptr<QWidget>(std::make_unique<TForm1>()); });
}
