// The analysis queries of the SQL statements (family 4, statements 31 to
// 46) and the SQL library KVSQL416, which runs SQL on the QF files of an
// analysis for the connections whose data source names one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// The statement's own calls, which the SQL statements give these.
struct SQL_Arguments {
  int (*nombre)();                           // argument count
  void (*bornes)(int min, int max);          // the count checked (2715, 2714)
  bool (*estTexte)(int i);
  std::string (*texte)(int i);               // checked (2719)
  std::int32_t (*entier)(int i);             // checked (2719)
  void (*resultat)(std::int16_t v);
  void (*resultatTexte)(const std::string& s);
  void (*signale)(std::uint16_t id, const std::string& detail);
  const char* (*etat)();                     // the last error's state and message
  const char* (*message)();
};

// Statement 31 to 46 of the family; false for another index.
bool bSQL_Analyse(std::uint8_t index, const SQL_Arguments& a);

// A data source naming an analysis ("X:NAME", "?:NAME").
bool bSQL_EstAnalyse(const std::string& source);
// Opens the analysis for a connection and hands it to the SQL library: 0,
// or the opening's result (1 to 7; 8 when the library is missing), the
// state and message of the failure set.
std::int16_t nSQL_ConnecteAnalyse(const std::string& source, const std::string& passe, std::string* etat,
                                  std::string* message);
// Drops a connection on an analysis: the analysis is closed.
void vSQL_DeconnecteAnalyse();

// A query through the SQL library: its handle, column names and the first
// column kinds; false with the library's state and message.
bool bSQL_ExecuteQF(const std::string& query, std::int32_t* handle, std::vector<std::string>* titres,
                    std::string* etat, std::string* message);
// The next row of a request, cut at TAB into its columns; false after the last.
bool bSQL_LigneQF(std::int32_t handle, std::uint16_t nbCol, std::vector<std::string>* cols);
void vSQL_FinQF(std::int32_t handle);
// The client's end: the library told, then freed.
void vSQL_LibereBibliotheque();

// The lists of an analysis connection: its files (the abbreviation, or with
// the detail flag followed by three TABs) and the items of a file (the name,
// or its detailed column form).
std::string sSQL_TablesAnalyse(bool detail);
std::string sSQL_ColonnesAnalyse(const std::string& fichier, bool detail);
// The analyses on the drives, one per line ("X:NAME").
std::string sSQL_ListeAnalyses();

}  // namespace kv
