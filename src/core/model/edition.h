#pragma once
// The two editions of the program: the school edition and the training edition.
namespace velm::model {

enum class Edition { School, Training };

}  // namespace velm::model
