// ゾルカ: adds up a column of numbers.
#include <memory>

#include "app/application.h"
#include "app/unit1.h"

int main(int argc, char** argv) {
  zoruka::app::TApplication app(argc, argv);
  return zoruka::app::Start(app, argc > 0 ? argv[0] : nullptr,
                            [] { return std::unique_ptr<QWidget>(std::make_unique<TForm1>()); });
}
