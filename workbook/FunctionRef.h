#pragma once
// A callable borrowed for the length of one call. Unlike std::function it
// never allocates, so it suits a callback passed once per stored cell; it
// must not outlive the callable it refers to.

#include <memory>
#include <type_traits>
#include <utility>

namespace tallyra {

template <class TSignature> class TFunctionRef;

template <class R, class... TArgs> class TFunctionRef<R(TArgs...)> {
public:
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, TFunctionRef> && std::is_invocable_r_v<R, F&, TArgs...>)
      TFunctionRef(F&& AFunction)
  noexcept // implicit: passed like a lambda
      : FObject(const_cast<void*>(static_cast<const void*>(std::addressof(AFunction)))),
        FCall([](void* AObject, TArgs... AArgs) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(AObject))(std::forward<TArgs>(AArgs)...);
        }) {}

  R operator()(TArgs... AArgs) const { return FCall(FObject, std::forward<TArgs>(AArgs)...); }

private:
  void* FObject;
  R (*FCall)(void*, TArgs...);
};

} // namespace tallyra
