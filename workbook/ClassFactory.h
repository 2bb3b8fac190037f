#pragma once
// The class factory through which the workbook model makes the objects whose
// classes belong to the component layer (names, merged cells, hyperlinks,
// validations, conditional formats, autofilters, drawings). The model never
// names those classes: it asks the factory for an object of a kind and works
// on it through the model's own base class. The component supplies the
// factory. Where a factory makes no object of a kind, the model uses its own
// class, so TXwPlainClassFactory (which makes nothing) gives a model of the
// model's own classes, for the layers below the component and for tests.

#include "workbook/Exception.h"
#include "workbook/ObjectList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace tallyra {

enum class TXLSClassFactoryType : uint8_t {
  xcftNames,
  xcftNamesMember,
  xcftMergedCells,
  xcftMergedCellsMember,
  xcftHyperlinks,
  xcftHyperlinksMember,
  xcftDataValidations,
  xcftDataValidationsMember,
  xcftConditionalFormat,
  xcftConditionalFormats,
  xcftAutofilter,
  xcftAutofilterColumn,
  xcftDrawing
};

class TXLSClassFactory {
public:
  virtual ~TXLSClassFactory() = default;
  // A new object of the kind, owned by the caller; nullptr for a kind the
  // factory does not make. AOwner is the object the new one belongs to (a
  // hyperlink's list), nullptr for most kinds.
  virtual std::unique_ptr<TXLSObject> CreateAClass(TXLSClassFactoryType AClassType, TXLSObject* AOwner) = 0;
};

// Makes nothing: every member is the model's own class.
class TXwPlainClassFactory : public TXLSClassFactory {
public:
  std::unique_ptr<TXLSObject> CreateAClass(TXLSClassFactoryType, TXLSObject*) override { return nullptr; }
};

// CreateAClass checked against the class the model works with: an object of
// another class raises, so a faulty factory is found where it is used and not
// through a wrong cast later. nullptr (a kind the factory does not make)
// stays nullptr.
template <class T>
std::unique_ptr<T> CreateFactoryObject(TXLSClassFactory& AFactory, TXLSClassFactoryType AClassType,
                                       TXLSObject* AOwner = nullptr) {
  std::unique_ptr<TXLSObject> obj = AFactory.CreateAClass(AClassType, AOwner);
  if (!obj) return nullptr;
  T* typed = dynamic_cast<T*>(obj.get());
  if (!typed)
    throw Exception("The class factory made an object of the wrong class for kind " +
                    std::to_string(static_cast<int>(AClassType)));
  obj.release();
  return std::unique_ptr<T>(typed);
}

// The factory's object, or the model's own T made from AArgs when the
// factory makes none of the kind: the model's members always exist.
template <class T, class... TArgs>
std::unique_ptr<T> CreateFactoryObjectOr(TXLSClassFactory& AFactory, TXLSClassFactoryType AClassType,
                                         TXLSObject* AOwner, TArgs&&... AArgs) {
  std::unique_ptr<T> obj = CreateFactoryObject<T>(AFactory, AClassType, AOwner);
  if (!obj) obj = std::make_unique<T>(std::forward<TArgs>(AArgs)...);
  return obj;
}

// The factory's object where the model has no class of its own to fall back
// on (items of abstract classes); none raises.
template <class T>
std::unique_ptr<T> CreateRequiredFactoryObject(TXLSClassFactory& AFactory, TXLSClassFactoryType AClassType,
                                               TXLSObject* AOwner = nullptr) {
  std::unique_ptr<T> obj = CreateFactoryObject<T>(AFactory, AClassType, AOwner);
  if (!obj)
    throw Exception("The class factory made no object of kind " +
                    std::to_string(static_cast<int>(AClassType)));
  return obj;
}

} // namespace tallyra
