// IResourceLibrary: the program's resources by id.
#pragma once

#include "platform/IString.h"
#include "platform/resources.h"

class IResourceLibrary {
 public:
  explicit IResourceLibrary(const ResourceSet& set) : set_(set) {}

  // Throws IException when there is no such string.
  IString loadString(unsigned long id) const;
  bool hasString(unsigned long id) const;

  // Null when there is no such resource.
  const MenuResource* menu(unsigned long id) const;
  const AcceleratorTable* acceleratorTable(unsigned long id) const;
  const HelpTable* helpTable(unsigned long id) const;
  const HelpSubtable* helpSubtable(unsigned long id) const;
  const IconResource* icon(unsigned long id) const;
  const DialogResource* dialog(unsigned long id) const;

 private:
  const ResourceSet& set_;
};

// The program's own resources.
IResourceLibrary& applicationResources();
