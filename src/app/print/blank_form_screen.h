#pragma once
// "基表空表单表预览打印" (prjk1, and the training prjkzp1, prjkfzp1): one blank base form chosen
// from a list, filled as the blank-forms batch fills it and previewed.
namespace velm::app {

class Registry;

void registerBlankFormScreens(Registry& r);

}  // namespace velm::app
