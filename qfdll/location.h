// Where a data file really is: directory and file-name substitutions, the
// physical name from the analysis, and the file-assignment registry (.REP).
#pragma once

#include <cstdint>
#include <string>

namespace kv::qf {

constexpr int QFF_NB_SUBST_REP = 10;
constexpr int QFF_NB_SUBST_NOM = 50;
constexpr int QFF_LONGUEUR_LIGNE_REP = 119;

// One instance's substitutions and the names resolved for the file being
// opened (a global block; its handle is in QFF_Etat).
struct QFF_Session {
  char szRepertoire[261];                   // resolved directory of the file being opened
  char aszRepDe[QFF_NB_SUBST_REP][261];     // directory substitutions: "from"
  char aszRepVers[QFF_NB_SUBST_REP][261];   // directory substitutions: "to"
  char szNomPhysique[261];                  // resolved physical name of the file being opened
  char aszNomDe[QFF_NB_SUBST_NOM][261];     // file-name substitutions: "from"
  char aszNomVers[QFF_NB_SUBST_NOM][261];   // file-name substitutions: "to"
};

// The instance's session block; null when it has none.
QFF_Session* pQFF_Session();

// Resolves the path of a data file about to be opened: the directory by
// its substitution, the physical name by the name substitution or the
// analysis (long file names), then "dir" + name + '.' + extension. The
// resolved directory and name are kept in the session block.
std::string sQFF_ResoutChemin(const char* directory, const char* logicalName,
                              const char* extension);

// Records a created or opened file in the registry, with the directory and
// physical name resolved last: 0, or internal 52 (no registry could be made)
// or 53 (the registry of an explicit drive cannot be opened). Nothing is done
// while WSIPPASSE has set no registry name. `dataPath` is the data file's.
std::uint16_t wQFF_MajRegistre(const char* logicalName, const char* callerDirectory,
                               const char* dataPath);

// The 119-byte line of the registry for a file.
std::string sQFF_LigneRegistre(const char* logicalName, const char* physicalName,
                               const char* callerDirectory, const char* resolvedDirectory);

}  // namespace kv::qf
