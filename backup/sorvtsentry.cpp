/*
 * Keeps one chosen tablespace's datafile names in the order added, duplicates included.
 */
#include "backup/sorvtsentry.h"

SorvTsEntry::SorvTsEntry(const DruString& name) : m_name(name) {}

void SorvTsEntry::AddDatafile(const DruString& datafile) { m_datafiles.Add(datafile); }

void SorvTsEntry::ClearDatafiles() { m_datafiles.RemoveAll(); }
