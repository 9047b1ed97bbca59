// IResourceLibrary: lookups by id in the program's resource tables.
#include "platform/IResourceLibrary.h"

#include "platform/IException.h"

namespace {

// Scans the table in order, so the first entry wins if an id occurs twice, and a count of 0 gives
// null without touching items. The result points into the table itself: callers own nothing and
// must not free it.
template <class T>
const T* findById(const T* items, std::size_t count, unsigned long id) {
  for (std::size_t i = 0; i < count; ++i) {
    if (items[i].id == id) return &items[i];
  }
  return nullptr;
}

}  // namespace

IString IResourceLibrary::loadString(unsigned long id) const {
  const StringResource* s = findById(set_.strings, set_.stringCount, id);
  if (!s) throw IException("no string resource " + std::to_string(id));
  return IString(s->text);
}

// Lets a caller test for an optional string first, since loadString throws on a missing id.
bool IResourceLibrary::hasString(unsigned long id) const {
  return findById(set_.strings, set_.stringCount, id) != nullptr;
}

const MenuResource* IResourceLibrary::menu(unsigned long id) const {
  return findById(set_.menus, set_.menuCount, id);
}

const AcceleratorTable* IResourceLibrary::acceleratorTable(unsigned long id) const {
  return findById(set_.acceleratorTables, set_.acceleratorTableCount, id);
}

const HelpTable* IResourceLibrary::helpTable(unsigned long id) const {
  return findById(set_.helpTables, set_.helpTableCount, id);
}

const HelpSubtable* IResourceLibrary::helpSubtable(unsigned long id) const {
  return findById(set_.helpSubtables, set_.helpSubtableCount, id);
}

const IconResource* IResourceLibrary::icon(unsigned long id) const {
  return findById(set_.icons, set_.iconCount, id);
}

const DialogResource* IResourceLibrary::dialog(unsigned long id) const {
  return findById(set_.dialogs, set_.dialogCount, id);
}

IResourceLibrary& applicationResources() {
  // Built on the first call and shared by later ones. The library keeps only a reference to the
  // resource set, so the set has to outlive it.
  static IResourceLibrary library(programResources());
  return library;
}
