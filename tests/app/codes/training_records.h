#pragma once
// A training institution's register record that every save rule takes, for the screen tests.
#include "app/app_test_support.h"

namespace velm::app::test {

inline const FieldValues kInstitution = {{"xxmc", "朝阳区职业技术培训中心"},
                                         {"yzbm", "100020"},
                                         {"xxdz", "朝阳路一号"},
                                         {"lxdh", "010  65001234"},
                                         {"dzxx", "px@bj.cn"},
                                         {"xxxz", "张三"},
                                         {"tbr", "李四"}};

}  // namespace velm::app::test
