#pragma once
// "县级基表生成" of the school-base bar: the batch "全部县级基表生成" (genzpfjall), asked first
// and run as one all-or-nothing group, and the single-table screen genzpfj1. Both end in the
// viewer xxerr5, whose exit clears the menu lock. No level is refused.
namespace velm::app {

class Registry;

void registerCountyGeneration(Registry& r);

}  // namespace velm::app
