// The built-in call interface of the general function library: names of
// the built-ins, the family dispatchers, the family-1 table with its
// overloads and its check, the service routines of the handlers, the
// profile-string built-ins and the library's start and stop.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "core/mem.h"
#include "core/msg.h"
#include "data/qf.h"
#include "data/qf_noms.h"
#include "data/sql.h"
#include "data/sql_noms.h"
#include "output/dde.h"
#include "output/vbx.h"
#include "sb/cpl_lien.h"
#include "sb/etat.h"
#include "sb/lib_etat.h"
#include "sb/lib_trace.h"
#include "win/format.h"
#include "win/msgbox.h"
#include "win/profile.h"
#include "kv/segment.h"

namespace kv {
namespace {

// State of the library, one instance per client. The code below reaches it through L(), so a
// pointer or reference taken from it belongs to the client that was current at that moment.
win::PerClient<LIB_Etat> g(KvSegment());

// Message ids used as the place shown in an error. LOC_APPEL goes with a failed growth of the
// result buffer, LOC_STANDARD with errors in the checks and conversions of arguments.
constexpr std::uint16_t LOC_APPEL = 2601;
constexpr std::uint16_t LOC_STANDARD = 2630;
// Smallest size the result buffer is given when it is reallocated, and the size it goes back to
// after a long text.
constexpr std::uint16_t TAILLE_RESULTAT = 1000;
// Work block that receives the results of overloaded handlers: 32,767 bytes of text, the limit set
// in wMaxResult, plus one for the closing zero that bLIB_ResultatTexte writes.
constexpr std::uint16_t TAILLE_TRAVAIL = 32768;

// Both names are null for a row without a name. NomsDe tests the French one to decide whether a
// function can be named.
struct Nom {
  const char* fr;  // French name
  const char* en;  // English name
};

// Family 1, by index from 1 (rows 0x1CF, 0x1ED and 0x1EE have no name).
constexpr Nom kNoms1[LIB_NB_FAMILLE1] = {
    {"Majuscule", "Upper"},  // 0x101
    {"SansEspace", "NoSpace"},  // 0x102
    {"Complete", "Complete"},  // 0x103
    {"Taille", "Length"},  // 0x104
    {"Asc", "Asc"},  // 0x105
    {"Val", "Val"},  // 0x106
    {"Caract", "Charact"},  // 0x107
    {"DateSys", "DateSys"},  // 0x108
    {"HeureSys", "TimeSys"},  // 0x109
    {"DDEServeur", "DDEServer"},  // 0x10A
    {"DDEClient", "DDEClient"},  // 0x10B
    {"DDELance", "DDEStart"},  // 0x10C
    {"DDEEnvoie", "DDESend"},  // 0x10D
    {"DDERecupere", "DDERetrieve"},  // 0x10E
    {"DDECr", "DDEStatus"},  // 0x10F
    {"DDESujet", "DDESubject"},  // 0x110
    {"DDEEmetteur", "DDETransmitter"},  // 0x111
    {"DDERecepteur", "DDEReceiver"},  // 0x112
    {"DDEChaine", "DDEString"},  // 0x113
    {"fCopieFichier", "fCopyFile"},  // 0x114
    {"Droite", "Right"},  // 0x115
    {"Gauche", "Left"},  // 0x116
    {"Minuscule", "Lower"},  // 0x117
    {"Milieu", "Middle"},  // 0x118
    {"Position", "Position"},  // 0x119
    {"Repete", "RepeatString"},  // 0x11A
    {"Abs", "Abs"},  // 0x11B
    {"Arrondi", "Round"},  // 0x11C
    {"PartieDecimale", "DecimalPart"},  // 0x11D
    {"PartieEntiere", "IntegerPart"},  // 0x11E
    {"Max", "Max"},  // 0x11F
    {"Min", "Min"},  // 0x120
    {"Puissance", "Power"},  // 0x121
    {"Racine", "Root"},  // 0x122
    {"Hasard", "Random"},  // 0x123
    {"EntierVersDate", "IntegerToDate"},  // 0x124
    {"EntierVersJour", "IntegerToDay"},  // 0x125
    {"EntierVersHeure", "IntegerToTime"},  // 0x126
    {"InitHasard", "InitRandom"},  // 0x127
    {"VersChaine", "ToString"},  // 0x128
    {"HeureVersEntier", "TimeToInteger"},  // 0x129
    {"WHelp", "WHelp"},  // 0x12A
    {"HeureVersChaine", "TimeToString"},  // 0x12B
    {"DateVersEntier", "DateToInteger"},  // 0x12C
    {"DateVersChaine", "DateToString"},  // 0x12D
    {"fCree", "fCreate"},  // 0x12E
    {"fFerme", "fClose"},  // 0x12F
    {"fLit", "fRead"},  // 0x130
    {"fEcrit", "fWrite"},  // 0x131
    {"fOuvre", "fOpen"},  // 0x132
    {"fPositionne", "fSeek"},  // 0x133
    {"iFinImprime", "iEndPrinting"},  // 0x134
    {"iCreePolice", "iCreateFont"},  // 0x135
    {"iPolice", "iFont"},  // 0x136
    {"iImprimeMot", "iPrintWord"},  // 0x137
    {"iImprime", "iPrint"},  // 0x138
    {"iSauteLigne", "iSkipLine"},  // 0x139
    {"iSautePage", "iSkipPage"},  // 0x13A
    {"iNumPage", "iPageNum"},  // 0x13B
    {"iPosH", "iHPos"},  // 0x13C
    {"iPosV", "iVPos"},  // 0x13D
    {"iLargeurPage", "iPageWidth"},  // 0x13E
    {"iHauteurPage", "iPageHeight"},  // 0x13F
    {"iLargeurTexte", "iTextWidth"},  // 0x140
    {"iTraitH", "iHLine"},  // 0x141
    {"iTraitV", "iVLine"},  // 0x142
    {"iCadre", "iBorder"},  // 0x143
    {"Modulo", "Modulo"},  // 0x144
    {"iImprimeImage", "iPrintImage"},  // 0x145
    {"iParametre", "iParameter"},  // 0x146
    {"iConfigure", "iConfigure"},  // 0x147
    {"iMarge", "iMargin"},  // 0x148
    {"iHauteurTexte", "iTextHeight"},  // 0x149
    {"DDETermine", "DDEDone"},  // 0x14A
    {"iLargeurImage", "iImageWidth"},  // 0x14B
    {"iHauteurImage", "iImageHeight"},  // 0x14C
    {"OemVersAnsi", "OemToAnsi"},  // 0x14D
    {"AnsiVersOem", "AnsiToOem"},  // 0x14E
    {"DateValide", "DateValid"},  // 0x14F
    {"iAper\xE7u", "iPreview"},  // 0x150
    {"NumeroDeSemaine", "iWeekNumber"},  // 0x151
    {"EntierVersJourEnLettre", "IntegerToDayInAlpha"},  // 0x152
    {"AppelDll", "CallDll"},  // 0x153
    {"EntierVersNumeroDeSemaine", "IntegerToWeekNumber"},  // 0x154
    {"fRep", "fDir"},  // 0x155
    {"fRepCree", "fMakeDir"},  // 0x156
    {"fRepSupprime", "fRemoveDir"},  // 0x157
    {"fDisqueEnCours", "fCurrentDrive"},  // 0x158
    {"fRepEnCours", "fCurrentDir"},  // 0x159
    {"fSupprime", "fDelete"},  // 0x15A
    {"fDisquePret", "fDriveReady"},  // 0x15B
    {"fEspaceDisque", "fDriveSpace"},  // 0x15C
    {"iImprimeSurEcran", "iPrintToScreen"},  // 0x15D
    {"TraceDebut", "StartTrace"},  // 0x15E
    {"Trace", "Trace"},  // 0x15F
    {"TraceFin", "EndTrace"},  // 0x160
    {"sOuvre", "sOpen"},  // 0x161
    {"sFerme", "sClose"},  // 0x162
    {"sFixeParametre", "sParameter"},  // 0x163
    {"sLit", "sRead"},  // 0x164
    {"sEcrit", "sWrite"},  // 0x165
    {"sDansFileEntree", "sInEntryQueue"},  // 0x166
    {"sDansFileSortie", "sInExitQueue"},  // 0x167
    {"AppelDllLong", "CallDllLong"},  // 0x168
    {"dFond", "dBackground"},  // 0x169
    {"dStylo", "dPen"},  // 0x16A
    {"dCercle", "dCircle"},  // 0x16B
    {"dRectangle", "dRectangle"},  // 0x16C
    {"dLigne", "dLine"},  // 0x16D
    {"dPoint", "dPoint"},  // 0x16E
    {"dDebutDessin", "dStartDrawing"},  // 0x16F
    {"dFinDessin", "dEndDrawing"},  // 0x170
    {"dArc", "dArc"},  // 0x171
    {"dCorde", "dChord"},  // 0x172
    {"dPortion", "dSlice"},  // 0x173
    {"dTexte", "dText"},  // 0x174
    {"AppelExt", "CallExt"},  // 0x175
    {"MemAjoute", "MemAdd"},  // 0x176
    {"MemRecupere", "MemRetrieve"},  // 0x177
    {"MemRecherche", "MemSeek"},  // 0x178
    {"MemPremier", "MemFirst"},  // 0x179
    {"MemSuivant", "MemNext"},  // 0x17A
    {"MemDernier", "MemLast"},  // 0x17B
    {"MemPrecedent", "MemPrevious"},  // 0x17C
    {"MemOccurrence", "MemCount"},  // 0x17D
    {"MemTrouve", "MemFound"},  // 0x17E
    {"MemEnDehors", "MemOut"},  // 0x17F
    {"MemEncours", "MemCurrent"},  // 0x180
    {"MemSupprimeTout", "MemDeleteAll"},  // 0x181
    {"MemTri", "MemSort"},  // 0x182
    {"Ln", "Ln"},  // 0x183
    {"Log", "Log"},  // 0x184
    {"Cosinus", "Cos"},  // 0x185
    {"Sinus", "Sin"},  // 0x186
    {"Tang", "Tangent"},  // 0x187
    {"RecupChzDansChSB", "RecupChzDansChSB"},  // 0x188
    {"gFond", "gBackground"},  // 0x189
    {"gStylo", "gPen"},  // 0x18A
    {"gRectangle", "gRectangle"},  // 0x18B
    {"gCercle", "gCircle"},  // 0x18C
    {"gLigne", "gLine"},  // 0x18D
    {"gImage", "gImage"},  // 0x18E
    {"gCoord", "gCoord"},  // 0x18F
    {"gCadrage", "gAlignment"},  // 0x190
    {"gARecuperer", "gARetrieve"},  // 0x191
    {"RVB", "RGB"},  // 0x192
    {"Inverse", "Reverse"},  // 0x193
    {"CoTang", "CoTang"},  // 0x194
    {"iZoneCadre", "iBorderZone"},  // 0x195
    {"iZoneTexte", "iTextZone"},  // 0x196
    {"iZoneTrait", "iLineZone"},  // 0x197
    {"iZoneImage", "iImageZone"},  // 0x198
    {"dRemplissage", "dFill"},  // 0x199
    {"dPolygone", "dPolygon"},  // 0x19A
    {"MemCree", "MemCreate"},  // 0x19B
    {"FormatAffichage", "DisplayFormat"},  // 0x19C
    {"dSauveImage", "dSaveImage"},  // 0x19D
    {"TypeVariable", "DataType"},  // 0x19E
    {"iZoneMemo", "iMemoZone"},  // 0x19F
    {"Exp", "Exp"},  // 0x1A0
    {"Convert", "Convert"},  // 0x1A1
    {"iEnCours", "iCurrent"},  // 0x1A2
    {"fBloque", "fLock"},  // 0x1A3
    {"fDebloque", "fUnlock"},  // 0x1A4
    {"iPoliceDidot", "iDidotFont"},  // 0x1A5
    {"ChargeErreur", "LoadError"},  // 0x1A6
    {"ConvertT", "ConvertT"},  // 0x1A7
    {"ConvertL", "ConvertL"},  // 0x1A8
    {"ConvertN", "ConvertN"},  // 0x1A9
    {"ArcSinus", "ArcSinus"},  // 0x1AA
    {"ArcCosinus", "ArcCosinus"},  // 0x1AB
    {"ArcTang", "ArcTang"},  // 0x1AC
    {"ETBinaire", "BinaryAND"},  // 0x1AD
    {"OUBinaire", "BinaryOR"},  // 0x1AE
    {"OUEXBinaire", "BinaryXOR"},  // 0x1AF
    {"NONBinaire", "BinaryNOT"},  // 0x1B0
    {"VersPressePapier", "ToClipboard"},  // 0x1B1
    {"PressePapier", "Clipboard"},  // 0x1B2
    {"fDate", "fDate"},  // 0x1B3
    {"fHeure", "fTime"},  // 0x1B4
    {"fRenomme", "fRename"},  // 0x1B5
    {"fLitLigne", "fReadLine"},  // 0x1B6
    {"iTrait", "iLine"},  // 0x1B7
    {"Nation", "Nation"},  // 0x1B8
    {"EntierVersMoisEnLettre", "IntegerToMonthInAlpha"},  // 0x1B9
    {"Compile", "Compile"},  // 0x1BA
    {"MessTraduit", "MessTranslate"},  // 0x1BB
    {"ExtraitChaine", "ExtractString"},  // 0x1BC
    {"dPolice", "dFont"},  // 0x1BD
    {"PoidsFort", "HiWord"},  // 0x1BE
    {"PoidsFaible", "LoWord"},  // 0x1BF
    {"fTaille", "fSize"},  // 0x1C0
    {"OLECreeVide", "OLECreateEmpty"},  // 0x1C1
    {"OLECreeCopie", "OLECreateCopy"},  // 0x1C2
    {"OLEDessine", "OLEDraw"},  // 0x1C3
    {"OLEEdite", "OLEActivate"},  // 0x1C4
    {"OLEColle", "OLEPaste"},  // 0x1C5
    {"OLECopie", "OLECopy"},  // 0x1C6
    {"OLESauve", "OLESave"},  // 0x1C7
    {"OLECharge", "OLELoad"},  // 0x1C8
    {"OLEServeur", "OLEServer"},  // 0x1C9
    {"OLEJoue", "OLEPlay"},  // 0x1CA
    {"OLEExecute", "OLEExecute"},  // 0x1CB
    {"VBXEvenement", "VBXEvent"},  // 0x1CC
    {"VBXEnvoie", "VBXSend"},  // 0x1CD
    {"VBXRecupere", "VBXRetrieve"},  // 0x1CE
    {nullptr, nullptr},  // 0x1CF
    {"iDonneIdentifiant", "iDonneIdentifiant"},  // 0x1D0
    {"HeureValide", "TimeValid"},  // 0x1D1
    {"iFenetreAbandon", "iWindowCancel"},  // 0x1D2
    {"iRAZ", "iRAZ"},  // 0x1D3
    {"Transfert", "Transfer"},  // 0x1D4
    {"DDEEvenement", "DDEEvent"},  // 0x1D5
    {"DDEExecute", "DDEExecute"},  // 0x1D6
    {"DDELien", "DDELink"},  // 0x1D7
    {"DDEModifie", "DDEUpdate"},  // 0x1D8
    {"DDEItem", "DDEItem"},  // 0x1D9
    {"DDELienTiede", "DDEWarmLink"},  // 0x1DA
    {"DDEConnecte", "DDEConnect"},  // 0x1DB
    {"DDEDeconnecte", "DDEDisconnect"},  // 0x1DC
    {"DDEFinLien", "DDEUnlink"},  // 0x1DD
    {"AppelDll32", "CallDll32"},  // 0x1DE
    {"fNomLong", "fLongName"},  // 0x1DF
    {"fNomCourt", "fShortName"},  // 0x1E0
    {"fTypeDisque", "fDriveType"},  // 0x1E1
    {"ChargeDLL", "LoadDLL"},  // 0x1E2
    {"DechargeDLL", "FreeDLL"},  // 0x1E3
    {"MemSupprime", "MemDelete"},  // 0x1E4
    {"MemPositionne", "MemSetPosition"},  // 0x1E5
    {"MemModifie", "MemModify"},  // 0x1E6
    {"SendMessage", "SendMessage"},  // 0x1E7
    {"PostMessage", "PostMessage"},  // 0x1E8
    {"VersionWindows", "WindowsVersion"},  // 0x1E9
    {"fSelecteur", "fSelect"},  // 0x1EA
    {"INILit", "INIRead"},  // 0x1EB
    {"INIEcrit", "INIWrite"},  // 0x1EC
    {nullptr, nullptr},  // 0x1ED
    {nullptr, nullptr},  // 0x1EE
};

// Family 3, by index from 1.
constexpr Nom kNoms3[127] = {
    {"RepriseSaisie", "ReturnToCapture"},  // 0x301
    {"EcranVersFichier", "ScreenToFile"},  // 0x302
    {"FichierVersEcran", "FileToScreen"},  // 0x303
    {"ListeAjoute", "ListAdd"},  // 0x304
    {"ListeModifie", "ListModify"},  // 0x305
    {"ListeSupprime", "ListDelete"},  // 0x306
    {"ListeSelect", "ListSelect"},  // 0x307
    {"ListeSelectPlus", "ListSelectPlus"},  // 0x308
    {"ListeSelectMoins", "ListSelectMinus"},  // 0x309
    {"Message", "Message"},  // 0x30A
    {"Erreur", "Error"},  // 0x30B
    {"Info", "Info"},  // 0x30C
    {"OuiNon", "YesNo"},  // 0x30D
    {"Ouvre", "Open"},  // 0x30E
    {"Ferme", "Close"},  // 0x30F
    {"RAZ", "Reset"},  // 0x310
    {"Confirmer", "Confirm"},  // 0x311
    {"TitreSuivant", "NextTitle"},  // 0x312
    {"InitFenetre", "InitWindow"},  // 0x313
    {"Bip", "Beep"},  // 0x314
    {"Maximise", "Maximize"},  // 0x315
    {"Restaure", "Restore"},  // 0x316
    {"Iconise", "Iconize"},  // 0x317
    {"Fusionne", "Merge"},  // 0x318
    {"ListeInsere", "ListInsert"},  // 0x319
    {"ListePosition", "ListPosition"},  // 0x31A
    {"EcranPremier", "ScreenFirst"},  // 0x31B
    {"VersionKorvan", "KorvanVersion"},  // 0x31C
    {"RenvoieKVTouche", "ReturnKVKey"},  // 0x31D
    {"ListeColonne", "ListColumn"},  // 0x31E
    {"Sablier", "HourGlass"},  // 0x31F
    {"Utilise", "Use"},  // 0x320
    {"TitreEncours", "CurrentTitle"},  // 0x321
    {"ChampEnCours", "CurrentField"},  // 0x322
    {"MenuSelectPlus", "MenuSelectPlus"},  // 0x323
    {"----", "----"},  // 0x324
    {"ListeCherche", "ListSeek"},  // 0x325
    {"DF4", "DF4"},  // 0x326
    {"TableEnregistre", "TableSave"},  // 0x327
    {"SonInit", "InitSound"},  // 0x328
    {"Son", "Sound"},  // 0x329
    {"TableAffiche", "TableDisplay"},  // 0x32A
    {"ListeOccurrence", "ListCount"},  // 0x32B
    {"TraceCommandes", "CommandTrace"},  // 0x32C
    {"TableAjoute", "TableAdd"},  // 0x32D
    {"TableModifie", "TableModify"},  // 0x32E
    {"TableSupprime", "TableDelete"},  // 0x32F
    {"TableSelect", "TableSelect"},  // 0x330
    {"TableSelectPlus", "TableSelectPlus"},  // 0x331
    {"TableSelectMoins", "TableSelectMinus"},  // 0x332
    {"TableInsere", "TableInsert"},  // 0x333
    {"TablePosition", "TablePosition"},  // 0x334
    {"TableColonne", "TableColumn"},  // 0x335
    {"TableCherche", "TableSeek"},  // 0x336
    {"TableOccurrence", "TableCount"},  // 0x337
    {"Multitache", "Multitask"},  // 0x338
    {"Execute", "Execute"},  // 0x339
    {"ListeSupprimeTout", "ListDeleteAll"},  // 0x33A
    {"TableSupprimeTout", "TableDeleteAll"},  // 0x33B
    {"NombreFenetre", "WindowCount"},  // 0x33C
    {"MenuSelectMoins", "MenuSelectMinus"},  // 0x33D
    {"MenuMarque", "MenuMark"},  // 0x33E
    {"MenuDemarque", "MenuUnmark"},  // 0x33F
    {"MenuInvisible", "MenuInvisible"},  // 0x340
    {"IndiceEnCours", "CurrentSubscript"},  // 0x341
    {"DF1", "DF1"},  // 0x342
    {"DF2", "DF2"},  // 0x343
    {"ColonneEnCours", "CurrentColumn"},  // 0x344
    {"LigneCommande", "CommandLine"},  // 0x345
    {"TableNumEnr", "TableRecNum"},  // 0x346
    {"SourisPosH", "MouseHPos"},  // 0x347
    {"SourisPosV", "MouseVPos"},  // 0x348
    {"TableFin", "TableEnd"},  // 0x349
    {"TableRefuse", "TableDeny"},  // 0x34A
    {"HRAZ", "HReset"},  // 0x34B
    {"FenExtPosV", "WinOutVPos"},  // 0x34C
    {"FenExtPosH", "WinOutHPos"},  // 0x34D
    {"FenIntPosV", "WinInVPos"},  // 0x34E
    {"FenIntPosH", "WinInHPos"},  // 0x34F
    {"FenExtHaut", "WinOutHeight"},  // 0x350
    {"FenExtLarg", "WinOutWidth"},  // 0x351
    {"FenIntHaut", "WinInHeight"},  // 0x352
    {"FenIntLarg", "WinInWidth"},  // 0x353
    {"ChampSuivant", "NextField"},  // 0x354
    {"Timer", "Timer"},  // 0x355
    {"FinTimer", "EndTimer"},  // 0x356
    {"DF3", "DF3"},  // 0x357
    {"Jauge", "Gauge"},  // 0x358
    {"Handle", "Handle"},  // 0x359
    {"MenuMarquage", "MenuIsMarked"},  // 0x35A
    {"MenuEtat", "MenuStatus"},  // 0x35B
    {"ChargeImage", "LoadImage"},  // 0x35C
    {"iImprimeEtat", "iPrintReport"},  // 0x35D
    {"Occurrence", "Count"},  // 0x35E
    {"iFinEtat", "iEndReport"},  // 0x35F
    {"NumHelp", "NumHelp"},  // 0x360
    {"iImbrique", "iNest"},  // 0x361
    {"ChargeProcedure", "LoadProcedure"},  // 0x362
    {"DechargeProcedure", "UnloadProcedure"},  // 0x363
    {"TableAjuste", "TableAdjust"},  // 0x364
    {"MenuLibelle", "MenuLabel"},  // 0x365
    {"InfoBitmap", "BitmapInfo"},  // 0x366
    {"OuvreFille", "OpenChild"},  // 0x367
    {"OuvreSoeur", "OpenSister"},  // 0x368
    {"FenEnCours", "CurrentWin"},  // 0x369
    {"FenEtat", "WinStatus"},  // 0x36A
    {"FenTaille", "WinSize"},  // 0x36B
    {"FenPrecedente", "PreviousWin"},  // 0x36C
    {"InfoObjet", "ObjectInfo"},  // 0x36D
    {"EnvironnementDOS", "DOSEnvironment"},  // 0x36E
    {"FinProgramme", "EndProgram"},  // 0x36F
    {"PDI1", "PDI1"},  // 0x370
    {"PDI2", "PDI2"},  // 0x371
    {"IndiceSuivant", "NextSubscript"},  // 0x372
    {"TrameImage", "ImageFrame"},  // 0x373
    {"TableSomme", "TableSum"},  // 0x374
    {"TableTri", "TableSort"},  // 0x375
    {"ChampSansEspace", "FieldNoSpace"},  // 0x376
    {"Evenement", "Event"},  // 0x377
    {"FinEvenement", "EndEvent"},  // 0x378
    {"BulleActive", "ShowTooltip"},  // 0x379
    {"EspaceSignificatif", "WithSpace"},  // 0x37A
    {"Instance", "Instance"},  // 0x37B
    {"TableMode", "TableMode"},  // 0x37C
    {"MDIMenuFen\xEAtre", "MDIWindowMenu"},  // 0x37D
    {"MDIActive", "MDIActive"},  // 0x37E
    {"MDIMere", "MDIMother"},  // 0x37F
};

// The call whose direct handler is running. nLIB_AppelFamille1 sets it just around that handler,
// and the service routines use it without a null test. An overloaded handler must therefore work
// from its LIB_Param block and not from these routines.
LIB_Appel* Appel() { return L().pAppel; }

// Leaves the running code by exception after an error has been reported. On its way up the trap
// passes the catch block of nLIB_AppelFamille1, which puts the outer call back.
[[noreturn]] void Fin() { throw WR_Trap{5}; }

// Skips the first byte of a message text. An empty text is returned as it is, because one step
// further would pass its closing zero.
const char* Texte(std::uint16_t id) {
  const char* t = pszMSG_TexteBrut(id);
  return *t ? t + 1 : t;
}

// Reports error `id` with its detail and the standard place, then ends the running code. Both
// texts are copied into strings first, so that a later text lookup cannot change them under the
// report. A null detail becomes an empty text.
[[noreturn]] void Erreur(std::uint16_t id, const char* detail) {
  std::string d = detail ? detail : "";
  std::string loc = Texte(LOC_STANDARD);
  nWrErreurTexte(id, d.c_str(), loc.c_str());
  Fin();
}

// "%s, paramètre %d" naming the current function and argument i.
[[noreturn]] void ErreurParam(std::uint16_t id, std::int16_t i) {
  // The name lies in a per-client buffer that the next name lookup overwrites, so it is copied
  // before anything else is called.
  std::string nom = pszLIB_NomCourant();
  // For function 0x115 and argument 2 the detail reads "Droite/Right, paramètre 2".
  Erreur(id, win::FormatW(Texte(2650), {nom.c_str(), static_cast<int>(i)}).c_str());
}

// Size in bytes that a value takes after a conversion to `type`. A TYP_DYN text counts 2 because
// its value is a 16-bit handle and not the characters. Types not listed, TYP_DECIMAL among them,
// count 10, the most that the routines here copy into a WR_Valeur.
std::uint16_t TailleType(std::uint8_t type) {
  switch (type) {
    case TYP_CAR: case TYP_OCTET: return 1;
    case TYP_ENTIER: case TYP_ENTIERNS: case TYP_DYN: return 2;
    case TYP_LONG: case TYP_MOT4: case TYP_REEL4: return 4;
    case TYP_REEL6: return 6;
    case TYP_REEL8: return 8;
    default: return 10;
  }
}

// Reads the bound of a constraint as a signed 32-bit integer, whichever member of the value was
// filled. The copy avoids any demand on alignment or on the active member.
std::int32_t Premier32(const WR_Valeur& v) {
  std::int32_t x;
  std::memcpy(&x, &v, 4);
  return x;
}

// The 32-bit integer of a numeric argument of an overloaded call.
std::int32_t EntierArgument(const LIB_Param* p, int i) {
  // The conversion works on a local copy. The argument keeps its type and value, so the remaining
  // signatures and the handler still see what the program passed.
  WR_Valeur v{};
  WR_Type t{};
  t.cType = p->cType[i];
  // At most 10 bytes are copied, so a long argument cannot run over the local value; a shorter one
  // leaves the rest at zero.
  std::memcpy(&v, win::PtrFromFar(p->pValeur[i], p->wTaille[i]), p->wTaille[i] < 10 ? p->wTaille[i] : 10);
  bWrTransformeType(&v, &t, TYP_LONG, LOC_STANDARD);
  return v.l;
}

// ---- the family-1 table ----

constexpr LIB_ParamSig T{PAR_TEXTE, nullptr};
// Bit 0 of the flags is clear, so this is no range but a single admitted value, the zero held in
// vMin.
constexpr LIB_Contrainte kZero{0, {}, {}};
// A numeric argument that must be 0. The write functions take it as the mark of an omitted key or
// value in front of a file name.
constexpr LIB_ParamSig Z{PAR_ENTIER, &kZero};

// Section, then key, default and file. These signatures differ in their argument count alone, so
// INILit can work from nNbParam and needs no signature index.
constexpr LIB_Signature kSigLit[4] = {
    {1, OUT_STR, {T}},
    {2, OUT_STR, {T, T}},
    {3, OUT_STR, {T, T, T}},
    {4, OUT_STR, {T, T, T, T}},
};
// The order counts, because INIEcrit switches on the index of the chosen row. Rows 1, 3 and 5 all
// take four arguments and are told apart by the kinds of the second and third: 0 and 0, key and 0,
// key and value. A row that is moved or inserted needs the same change in that switch.
constexpr LIB_Signature kSigEcrit[6] = {
    {1, OUT_BOOL, {T}},
    {4, OUT_BOOL, {T, Z, Z, T}},
    {2, OUT_BOOL, {T, T}},
    {4, OUT_BOOL, {T, T, Z, T}},
    {3, OUT_BOOL, {T, T, T}},
    {4, OUT_BOOL, {T, T, T, T}},
};

// Text of argument i, counted from 1 because slot 0 of the call arrays belongs to the result. The
// pointer leads into the argument itself and is not a copy.
const char* ArgTexte(const LIB_Param* p, int i) {
  return static_cast<const char*>(win::PtrFromFar(p->pValeur[i], p->wTaille[i]));
}

// Reads one entry of an initialisation file, or lists the keys of a section when no key is given.
// The profile functions fill a temporary buffer, and the text is rebuilt in a string before it
// goes to the result storage.
std::int16_t INILit(LIB_Param* p) {
  auto* buf = static_cast<char*>(pMEM_AlloueSansErreur(32767));
  // A zero return makes the matcher answer 5. As nMessage is still 0, the dispatcher hands that
  // code back without an error text.
  if (!buf) return 0;
  const char* section = ArgTexte(p, 1);
  // An empty key counts as a missing one. Both give a null pointer, on which the Windows profile
  // functions return the names of the keys in the section.
  const char* key = p->nNbParam >= 2 && *ArgTexte(p, 2) ? ArgTexte(p, 2) : nullptr;
  const char* dflt = p->nNbParam >= 3 ? ArgTexte(p, 3) : "";
  // Only the form with four arguments names a file. The shorter ones go through GetProfileString,
  // which reads WIN.INI.
  int n = p->nNbParam == 4 ? win::GetPrivateProfileString(section, key, dflt, buf, 32767, ArgTexte(p, 4))
                           : win::GetProfileString(section, key, dflt, buf, 32767);
  std::string out;
  if (key) {
    out.assign(buf, static_cast<std::size_t>(n));
  } else {
    // A key list comes as zero-terminated names closed by an empty one. Each zero becomes a line
    // end: "A", "B" and the empty name give "A\r\nB\r\n".
    for (const char* k = buf; *k && k < buf + 32767; k += std::strlen(k) + 1) (out += k) += "\r\n";
  }
  bMEM_Libere(buf);
  // Each name of a list grows by one byte, as one zero turns into two characters, so the rebuilt
  // list can be longer than the buffer it came from. It is cut to the limit of a result.
  if (out.size() > 32767) out.resize(32767);
  return bLIB_ResultatTexte(p, out.c_str(), static_cast<std::uint16_t>(out.size()));
}

// Writes or deletes an entry. Pointers left null carry the meaning of the short forms: for the
// Windows profile functions a null value deletes the key, and a null key deletes the whole
// section.
std::int16_t INIEcrit(LIB_Param* p) {
  const char* section = ArgTexte(p, 1);
  const char* key = nullptr;
  const char* value = nullptr;
  const char* file = nullptr;
  // The cases are row indexes of kSigEcrit. Row 0 has just a section and falls to the default, so
  // all three pointers stay null and the section is deleted from WIN.INI. Row 3 gives a key and a
  // file but no value, which deletes that key from the named file.
  switch (p->nSignature) {
    case 1: file = ArgTexte(p, 4); break;
    case 2: key = ArgTexte(p, 2); break;
    case 3: key = ArgTexte(p, 2), file = ArgTexte(p, 4); break;
    case 4: key = ArgTexte(p, 2), value = ArgTexte(p, 3); break;
    case 5: key = ArgTexte(p, 2), value = ArgTexte(p, 3), file = ArgTexte(p, 4); break;
    default: break;
  }
  win::BOOL ok = file ? win::WritePrivateProfileString(section, key, value, file)
                      : win::WriteProfileString(section, key, value);
  // A failed write is an ordinary result of 0 for the program. The handler itself still reports
  // success, so no run-time error is raised.
  return bLIB_ResultatBool(p, ok ? 1 : 0);
}

// Handler that refuses each call: the matcher turns the 0 into code 5, and with no message set the
// dispatcher returns that code to its caller.
std::int16_t nLIB_Refuse(LIB_Param*) { return 0; }

// Wraps the array in a structure so that the builder in Famille1 can return it by value.
struct Table {
  LIB_DescFonction rows[LIB_NB_FAMILLE1];
};

// Enters a group of direct handlers into the table. When two groups hold the same number, the one
// added later wins.
void Ajoute(Table& t, const LIB_Groupe& g) {
  for (std::size_t i = 0; i < g.nEntrees; ++i) {
    // Function 0x104 gives index 4 and lands in rows[3]. A number below 0x100 wraps round to a
    // large unsigned value and is dropped by the range test, as is one above 0x1EE.
    std::uint16_t idx = static_cast<std::uint16_t>(g.pEntrees[i].wNumero - 0x100);
    if (idx >= 1 && idx <= LIB_NB_FAMILLE1) t.rows[idx - 1].pDirect = g.pEntrees[i].pDirect;
  }
}

// Builds the table on the first call and keeps it for the life of the program; it holds nothing
// that belongs to one client. A row that no group fills keeps null handlers, and a call to it does
// nothing.
const Table& Famille1() {
  static const Table t = [] {
    Table r{};
    Ajoute(r, kLIB_Chaines);
    Ajoute(r, kLIB_Nombres);
    Ajoute(r, kLIB_Dates);
    Ajoute(r, kLIB_Fichiers);
    Ajoute(r, kLIB_Disques);
    Ajoute(r, kLIB_Ports);
    Ajoute(r, kLIB_Divers);
    Ajoute(r, kLIB_Memoire);
    Ajoute(r, kLIB_Dll);
    Ajoute(r, kLIB_Ole);
    Ajoute(r, kLIB_Imprime);
    Ajoute(r, kLIB_Graphiques);
    Ajoute(r, kLIB_Dessin);
    Ajoute(r, kLIB_Systeme);
    Ajoute(r, kLIB_Trace);
    Ajoute(r, kDDE_Fonctions);
    Ajoute(r, kVBX_Fonctions);
    // The overloaded rows are written after the groups and replace the whole row, so pDirect is
    // null there whatever a group may have entered. Index 0xEB is function 0x1EB, INILit.
    r.rows[0xEB - 1] = {4, kSigLit, nullptr, INILit};
    r.rows[0xEC - 1] = {6, kSigEcrit, nullptr, INIEcrit};
    r.rows[0xED - 1] = {4, kSigLit, nullptr, nLIB_Refuse};
    r.rows[0xEE - 1] = {6, kSigEcrit, nullptr, nLIB_Refuse};
    return r;
  }();
  return t;
}

// Tests the type of an argument, not its value. PAR_ENTIER, PAR_NUM and PAR_NUM2 admit the same
// numeric types, so a real can fill an integer slot; the constraint is checked later on the
// converted value.
bool Admis(const LIB_ParamSig& s, std::uint8_t type) {
  switch (s.nGenre) {
    case PAR_TEXTE: return bLIB_TypeTexte(type);
    case PAR_TOUT: return true;
    default: return bLIB_TypeNumerique(type);
  }
}

// Both ends of a range are admitted. Without the range bit vMax is ignored: kZero accepts 0 and
// refuses 1.
bool Contrainte(const LIB_Contrainte& c, std::int32_t v) {
  if (c.bFlags & 1) return Premier32(c.vMin) <= v && v <= Premier32(c.vMax);
  return v == Premier32(c.vMin);
}

}  // namespace

LIB_Etat& L() { return *g; }

const LIB_DescFonction* pstLIB_Ligne(std::uint16_t index) {
  if (index < 1 || index > LIB_NB_FAMILLE1) return nullptr;
  return &Famille1().rows[index - 1];
}

namespace {

// The pair of a built-in: families 1 and 3 from the tables here, 2 and 4
// from those of data access; false beyond a table or for a row without name.
bool NomsDe(std::uint16_t family, std::uint16_t idx, Nom* out) {
  // Indexes count from 1, so 0 would read in front of the tables.
  if (idx < 1) return false;
  switch (family) {
    case 1:
      if (idx > LIB_NB_FAMILLE1) return false;
      *out = kNoms1[idx - 1];
      break;
    case 3:
      if (idx > std::size(kNoms3)) return false;
      *out = kNoms3[idx - 1];
      break;
    case 2:
    case 4: {
      auto texte = family == 2 ? pszQF_NomFonction : pszSQL_NomFonction;
      // The data access tables keep the two names in turn: index 3 has its French name at 5 and
      // its English one at 6. The index comes from one byte, so the doubled value stays within 16
      // bits.
      auto k = static_cast<std::int16_t>(2 * idx);
      *out = {texte(static_cast<std::int16_t>(k - 1)), texte(k)};
      break;
    }
    default: return false;
  }
  // Rows kept free in the table, such as 0x1CF, end here and make the function unknown.
  return out->fr != nullptr;
}

}  // namespace

const char* pszSbNomFonction(std::uint16_t number) {
  Nom n{};
  // The high byte is the family and the low byte the index: 0x104 is row 4 of family 1 and gives
  // "Taille/Length", while 0x105 gives just "Asc", as both names are equal.
  if (!NomsDe(static_cast<std::uint16_t>(number >> 8), number & 0xFF, &n)) return nullptr;
  char* out = L().szNom;
  if (std::strcmp(n.fr, n.en) == 0) std::snprintf(out, sizeof L().szNom, "%.80s", n.fr);
  else std::snprintf(out, sizeof L().szNom, "%.80s/%s", n.fr, n.en);
  return out;
}

// Name of the family-1 function called last, for error texts. A function without a name gives an
// empty text and not null, so callers may build a string from it directly.
const char* pszLIB_NomCourant() {
  const char* n = pszSbNomFonction(static_cast<std::uint16_t>(0x100 | L().nFonction));
  return n ? n : "";
}

// ---- dispatchers ----

std::int16_t nLIB_AppelFamille1(LIB_Appel* call) {
  // Runs one family-1 call. A direct handler finds its arguments through the current call and sets
  // the result itself. An overloaded one is chosen by nLIB_ChoisitSurcharge, leaves its result in
  // the work block, and this routine then copies it into the call.
  LIB_Etat& s = L();
  // Noted before anything can fail, because the error routines take the function name from here.
  s.nFonction = call->nIndex;
  const LIB_DescFonction* row = pstLIB_Ligne(call->nIndex);
  // An index outside the table or a row without handler counts as done: the return is 0 and no
  // result is set.
  if (!row || (!row->pDirect && !row->pSurcharge)) return 0;
  if (!row->nSurcharges) {
    // The previous call is kept, so that a handler which leads to another built-in call finds its
    // own arguments again afterwards.
    LIB_Appel* outer = s.pAppel;
    s.pAppel = call;
    std::int16_t r;
    try {
      r = row->pDirect();
    } catch (...) {
      // Errors leave the handler as exceptions. Without this step the current call would go on
      // pointing to the block of a call that has ended.
      L().pAppel = outer;
      throw;
    }
    L().pAppel = outer;
    return r;
  }
  // Starts zeroed, so nMessage is 0 until a handler sets it. The block shares the arrays of the
  // call and copies no argument.
  LIB_Param p{};
  p.nNbParam = call->nNbParam;
  p.pValeur = call->pValeur;
  p.cType = call->cType;
  p.wTaille = call->wTaille;
  p.pwEtat = call->pwEtat;
  p.cFlag = call->cFlag;
  std::int16_t code = nLIB_ChoisitSurcharge(row, &p);
  if (code == 0) {
    // The result slot of the call stays untouched for a function without a result.
    if (p.byTypRetour == OUT_NONE) return 0;
    switch (p.byTypRetour) {
      case OUT_LONG: {
        std::int32_t v;
        std::memcpy(&v, p.pszResult, 4);
        vLIB_PoseResultat(call, TYP_LONG, &v, 4);
        break;
      }
      case OUT_REAL: vLIB_PoseResultat(call, TYP_REEL8, p.pszResult, 8); break;
      case OUT_STR: {
        // The text is taken by its length, because a handler that used bLIB_FixeLongueur may have
        // left no closing zero. The string supplies one, and the size counts it: "abc" has length
        // 3 and is set with size 4.
        std::string t(p.pszResult, p.wLngResult);
        vLIB_PoseResultat(call, TYP_CHZ, t.c_str(), static_cast<std::uint16_t>(p.wLngResult + 1));
        break;
      }
      // The short, boolean and window handle kinds are all 16 bits wide and reach the program as
      // integers.
      default: vLIB_PoseResultat(call, TYP_ENTIER, p.pszResult, 2); break;
    }
    return 0;
  }
  // The error routines called here do not return, so the cases need no break. The matcher counts
  // arguments from 0 and the messages from 1, hence the added 1.
  switch (code) {
    case 1: ErreurParam(2719, static_cast<std::int16_t>(p.nMauvaisParam + 1));
    case 2: Erreur(2714, pszLIB_NomCourant());
    case 3: Erreur(2715, pszLIB_NomCourant());
    case 6: ErreurParam(4315, static_cast<std::int16_t>(p.nMauvaisParam + 1));
    default:
      // Codes 4 and 5 arrive here. A handler that left a message id gets it reported; otherwise
      // the code goes back to the caller.
      if (p.nMessage > 0) vLIB_ErreurMessage(static_cast<std::uint16_t>(p.nMessage));
      return code;
  }
}

// A failed database statement is reported with its French name alone.
std::int16_t nLIB_AppelFamille2(LIB_Appel* call) {
  std::int16_t kind = nQF_AppelFonction(call->nNbParam, call->pValeur, call->cType, call->wTaille, call->cFlag,
                                        call->nIndex, call->pwEtat);
  // Zero means success. Any other value is the kind of the failure, which is reported and ends the
  // running code.
  if (!kind) return 0;
  const char* nom = pszQF_NomFonction(static_cast<std::int16_t>(2 * call->nIndex - 1));
  // Only kind 7 carries a further text from data access; the other kinds pass null.
  nWrErreurQF(kind, nom ? nom : "", kind == 7 ? pszQF_TexteErreur() : nullptr);
  Fin();
}

// The window functions are dispatched by their own subsystem once present;
// until then every function is refused.
std::int16_t nLIB_AppelFamille3(LIB_Appel*) { return 1; }

std::int16_t nSQL_AppelFamille4(LIB_Appel* call) {
  // Fetched ahead of the handler and copied, so it is at hand for either of the two errors below.
  std::string loc = Texte(2629);
  // An index outside the 66-entry table never reaches a handler.
  if (call->nIndex < 1 || call->nIndex > SQL_NB_FONCTIONS) {
    // There is no function to name for such an index, so the detail stays empty.
    nWrErreurTexte(2605, "", loc.c_str());
    Fin();
  }
  if (nSQL_AppelFonction(call) == 0) return 0;
  // What this system does not run (the analysis queries, the memory-table
  // load) is refused, named.
  std::string nom = pszSbNomFonction(static_cast<std::uint16_t>(0x400 | call->nIndex));
  nWrErreurTexte(2609, nom.c_str(), loc.c_str());
  Fin();
}

// Finds the first signature that fits the arguments and runs the handler. Returns 0 when done, 1
// for a wrong type, 2 for too many and 3 for too few arguments, 4 for a result kind out of range,
// 5 for a failed handler and 6 for a refused value.
std::int16_t nLIB_ChoisitSurcharge(const LIB_DescFonction* row, LIB_Param* p) {
  p->nMauvaisParam = -1;
  const LIB_Signature* chosen = nullptr;
  for (int s = 0; s < row->nSurcharges && !chosen; ++s) {
    const LIB_Signature& sig = row->pSignatures[s];
    // The count is compared first, so the loops below read no type code beyond the arguments that
    // were passed.
    if (sig.nNbParam != p->nNbParam) continue;
    bool fits = true;
    for (int a = 0; a < sig.nNbParam && fits; ++a) {
      // Slot 0 of the type codes belongs to the result, so parameter a of the signature is
      // argument a + 1.
      if (!Admis(sig.param[a], p->cType[a + 1])) {
        // Keeps the first mismatch found; later signatures do not replace it.
        if (p->nMauvaisParam < 0) p->nMauvaisParam = static_cast<std::int16_t>(a);
        fits = false;
      }
    }
    if (!fits) continue;
    // Values are examined only after every type has fitted, since the conversion to an integer
    // makes sense for numeric arguments alone.
    for (int a = 0; a < sig.nNbParam; ++a) {
      const LIB_ParamSig& ps = sig.param[a];
      if (ps.nGenre != PAR_ENTIER || !ps.pContrainte) continue;
      if (!Contrainte(*ps.pContrainte, EntierArgument(p, a + 1))) {
        if (p->nMauvaisParam < 0) p->nMauvaisParam = static_cast<std::int16_t>(a);
        // A refused value ends the search, and later signatures are not tried. INIEcrit("S", 0, 5,
        // "F") fits row 1 by its types, the 5 is not 0, and argument 3 is reported.
        return 6;
      }
    }
    chosen = &sig;
    p->nSignature = static_cast<std::int16_t>(s);
  }
  if (!chosen) {
    // The smallest and largest counts tell a wrong number of arguments from a wrong type. INIEcrit
    // accepts 1 to 4: none gives 3, five give 2, and four of unsuitable types give 1.
    int lo = 255, hi = -1;
    for (int s = 0; s < row->nSurcharges; ++s) {
      int n = row->pSignatures[s].nNbParam;
      if (n < lo) lo = n;
      if (n > hi) hi = n;
    }
    if (p->nNbParam < lo) return 3;
    if (p->nNbParam > hi) return 2;
    return 1;
  }
  p->byTypRetour = chosen->byTypRetour;
  // Handlers write to the client's work block. It is used again by the next overloaded call, so
  // the dispatcher copies the result out as soon as the handler is done.
  p->pszResult = L().pTravail;
  p->wMaxResult = 32767;
  p->wLngResult = 0;
  if (!row->pSurcharge(p)) return 5;
  // Looks at the field in the block and not at the signature, so it also catches a handler that
  // changed the kind.
  if (p->byTypRetour > OUT_STR) return 4;
  return 0;
}

// Checks the first n rows before the library is used: result kinds, argument counts and parameter
// kinds must be in range, and no row may hold the same signature twice. Direct rows have no
// signatures and pass.
bool bLIB_VerifieTableSurcharges(const LIB_DescFonction* table, std::uint16_t n) {
  for (std::uint16_t r = 0; r < n; ++r) {
    const LIB_DescFonction& row = table[r];
    for (int s = 0; s < row.nSurcharges; ++s) {
      const LIB_Signature& a = row.pSignatures[s];
      if (a.byTypRetour > 6 || a.nNbParam > 10) return false;
      for (int k = 0; k < a.nNbParam; ++k)
        if (a.param[k].nGenre > 5) return false;
      // Each signature is compared with those before it, which covers every pair once. Rows 1 and
      // 3 of kSigEcrit agree in count and result, but their second parameters are a number and a
      // text, so they differ.
      for (int t = 0; t < s; ++t) {
        const LIB_Signature& b = row.pSignatures[t];
        bool same = a.nNbParam == b.nNbParam && a.byTypRetour == b.byTypRetour;
        for (int k = 0; same && k < a.nNbParam; ++k) same = a.param[k].nGenre == b.param[k].nGenre;
        if (same) return false;
      }
    }
  }
  return true;
}

// ---- start and stop ----

void vLIB_Reinitialise() {
  vLIB_EffaceFichiers();
  vLIB_FermeTrace();
}

std::int16_t bLIB_Demarre() {
  LIB_Etat& s = L();
  // The data of a new client may be a copy, and a call pointer taken over with it would lead into
  // another client's call.
  s.pAppel = nullptr;
  s.nFonction = 0;
  s.dwHasard = 1;
  vLIB_FermePorts(false);
  // A new client's data is a copy of another's: its blocks are not ours.
  s.pTravail = static_cast<char*>(pMEM_AlloueSansErreur(TAILLE_TRAVAIL));
  // Without the work block no overloaded handler could return a result, so the start fails before
  // any family is registered.
  if (!s.pTravail) return false;
  vLIB_Reinitialise();
  vLIB_InitSysteme();
  vLIB_InitDessin();
  // The check comes before the registration, so the dispatchers are not offered to the interpreter
  // with a table the matcher cannot rely on.
  if (!bLIB_VerifieTableSurcharges(Famille1().rows, LIB_NB_FAMILLE1)) return false;
  vWrEnregistreFamille(1, nLIB_AppelFamille1);
  vWrEnregistreFamille(2, nLIB_AppelFamille2);
  vWrEnregistreFamille(3, nLIB_AppelFamille3);
  vWrEnregistreFamille(4, nSQL_AppelFamille4);
  // Set as the last step. nLIB_Arrete releases things only when it finds this mark.
  s.bDemarre = true;
  return true;
}

std::int16_t nLIB_Arrete() {
  LIB_Etat& s = L();
  // A stop without a completed start, or a second stop, does nothing.
  if (!s.bDemarre) return 0;
  vLIB_FermePorts(true);
  vCPL_Arrete();
  if (s.pTravail) bMEM_Libere(s.pTravail);
  // Cleared together with the mark, so the freed block is not released again.
  s.pTravail = nullptr;
  s.bDemarre = false;
  return 0;
}

// ---- the current call ----

std::int16_t nLIB_NbParam() { return Appel()->nNbParam; }
// Gives 0 for an argument that was not passed. Index 0 is the slot of the result.
std::uint8_t cLIB_Type(std::int16_t i) { return i <= nLIB_NbParam() ? Appel()->cType[i] : 0; }
// Unlike cLIB_Type, this and the next two accessors by index do not compare i with the argument
// count; the caller must have done so.
std::uint16_t wLIB_Taille(std::int16_t i) { return Appel()->wTaille[i]; }
void* pLIB_Valeur(std::int16_t i) { return win::PtrFromFar(Appel()->pValeur[i], Appel()->wTaille[i]); }
std::uint16_t* pwLIB_EtatAppel() { return Appel()->pwEtat; }
// Slot 0 gets the same flag from vLIB_PoseResultat when a result is set.
void vLIB_MarqueEcrit(std::int16_t i) { Appel()->cFlag[i] = 'O'; }

// ---- argument checks ----

void vLIB_VerifNbParam(std::int16_t n) { vLIB_VerifNbParamEntre(n, n); }

void vLIB_VerifNbParamEntre(std::int16_t min, std::int16_t max) {
  // Neither error returns, so a handler that gets past this check can count on the number of its
  // arguments.
  if (nLIB_NbParam() < min) vLIB_ErreurPeuDeParam();
  if (nLIB_NbParam() > max) vLIB_ErreurTropDeParam();
}

// TYP_CAR and TYP_MOT4 have a size in TailleType but are not numbers here, so an argument of
// either type is refused.
bool bLIB_TypeNumerique(std::uint8_t type) {
  switch (type) {
    case TYP_OCTET: case TYP_ENTIER: case TYP_ENTIERNS: case TYP_LONG:
    case TYP_REEL4: case TYP_REEL6: case TYP_REEL8: case TYP_DECIMAL: return true;
    default: return false;
  }
}

// Relies on the text types having consecutive codes. A new type placed between TYP_DYN and TYP_CHZ
// would count as a text.
bool bLIB_TypeTexte(std::uint8_t type) { return type >= TYP_DYN && type <= TYP_CHZ; }

// Converts argument i in place, in the copy that belongs to the call. Later reads find the new
// type, and a second conversion to the same type returns at once.
void vLIB_ConvertitParam(std::int16_t i, std::uint8_t type) {
  LIB_Appel* c = Appel();
  if (c->cType[i] == type) return;
  // Every argument copy holds at least 16 bytes: any number fits in place.
  auto* v = static_cast<WR_Valeur*>(win::PtrFromFar(c->pValeur[i], sizeof(WR_Valeur)));
  WR_Type t{};
  t.cType = c->cType[i];
  bWrTransformeType(v, &t, type, LOC_STANDARD);
  // Type and size must change together with the value. With the old type left in place, the next
  // conversion would misread the bytes: an integer made into an 8-byte real goes from size 2 to 8.
  c->cType[i] = type;
  c->wTaille[i] = TailleType(type);
}

// Converts arguments first to last and stops with error 2719 at the first that is not a number. A
// missing argument gets that same error, so handlers check the count beforehand if they want the
// message about too few.
void vLIB_ParamsNumeriques(std::int16_t first, std::int16_t last, std::uint8_t type) {
  for (std::int16_t i = first; i <= last; ++i) {
    if (i > nLIB_NbParam() || !bLIB_TypeNumerique(cLIB_Type(i))) vLIB_ErreurTypeParam(i);
    vLIB_ConvertitParam(i, type);
  }
}

// Widens the small numeric types so that handlers have fewer cases to treat. An unsigned integer
// needs the long, as 40,000 does not fit in a signed 16-bit one. Other types, texts included, stay
// as they are.
void vLIB_ElargitParam(std::int16_t i) {
  switch (cLIB_Type(i)) {
    case TYP_OCTET: vLIB_ConvertitParam(i, TYP_ENTIER); break;
    case TYP_ENTIERNS: vLIB_ConvertitParam(i, TYP_LONG); break;
    case TYP_REEL6: vLIB_ConvertitParam(i, TYP_REEL8); break;
    default: break;
  }
}

std::int16_t nLIB_ParamEntierOptionnel(std::int16_t i, std::int16_t dflt) {
  // Only an argument left out at the end of the list takes the default. One that is present must
  // be numeric, or error 2719 follows.
  if (nLIB_NbParam() < i) return dflt;
  return nLIB_Entier(i);
}

// The result points into the argument of the call, so it serves while the call lasts and must be
// copied to be kept.
const char* pszLIB_Texte(std::int16_t i) {
  if (i > nLIB_NbParam() || !bLIB_TypeTexte(cLIB_Type(i))) vLIB_ErreurTypeParam(i);
  return static_cast<const char*>(pLIB_Valeur(i));
}

std::int16_t nLIB_Entier(std::int16_t i) {
  // The argument itself is converted, not just the value returned. After 2.5 has been read here,
  // rLIB_Reel on the same argument no longer finds the fraction.
  vLIB_ParamsNumeriques(i, i, TYP_ENTIER);
  std::int16_t v;
  std::memcpy(&v, pLIB_Valeur(i), 2);
  return v;
}

std::int32_t lLIB_Long(std::int16_t i) {
  vLIB_ParamsNumeriques(i, i, TYP_LONG);
  std::int32_t v;
  std::memcpy(&v, pLIB_Valeur(i), 4);
  return v;
}

double rLIB_Reel(std::int16_t i) {
  vLIB_ParamsNumeriques(i, i, TYP_REEL8);
  double v;
  std::memcpy(&v, pLIB_Valeur(i), 8);
  return v;
}

// Accepts numbers as well as texts. A text is returned in place and the buffer stays unused; a
// number is written into buffer80, which must hold 80 bytes. The argument keeps its type, as the
// conversion runs on a copy.
const char* pszLIB_ParamTexte(std::int16_t i, char* buffer80) {
  if (bLIB_TypeTexte(cLIB_Type(i))) return static_cast<const char*>(pLIB_Valeur(i));
  WR_Valeur v{};
  WR_Type t{};
  t.cType = cLIB_Type(i);
  std::memcpy(&v, pLIB_Valeur(i), wLIB_Taille(i) < 10 ? wLIB_Taille(i) : 10);
  bWrTransformeType(&v, &t, TYP_DYN, LOC_STANDARD);
  // The dynamic text is written by its own length, and anything beyond 79 characters is cut to
  // leave room for the zero.
  std::snprintf(buffer80, 80, "%.*s", static_cast<int>(wWrLongueurChaine(v.w)), pWrTexteChaine(v.w));
  // The conversion created a temporary dynamic text. It is released once its characters are in the
  // buffer, not before.
  vWrLibereTemporaire(v.w);
  return buffer80;
}

// ---- results of direct handlers ----

void vLIB_PoseResultat(LIB_Appel* call, std::uint8_t type, const void* data, std::uint16_t size) {
  // Stores a result in the interpreter's result buffer and describes it in slot 0 of the call.
  // `data` must not lie in that buffer, because the buffer may move before the copy is made.
  WR_Etat& e = E();
  // The recorded size of slot 0 may be smaller than the buffer, so a size above it leads to a
  // reallocation too. With a recorded 2, a text of 5 bytes asks for 1,000 bytes; a text of 4,000
  // asks for 4,000 and sets the mark for vLIB_RetablitResultat.
  if (size > call->wTaille[0] || size > TAILLE_RESULTAT) {
    void* p = pMEM_RealloueSansErreur(e.pResBuf, size < TAILLE_RESULTAT ? TAILLE_RESULTAT : size);
    // Tested before pResBuf is assigned, so a failed allocation does not replace the buffer
    // pointer with null.
    if (!p) Echec(2700, 0, LOC_APPEL);
    e.pResBuf = static_cast<std::uint8_t*>(p);
    // Reallocation may move the block, so the far pointer in the call has to follow pResBuf.
    call->pValeur[0] = win::FarFromPtr(p);
    L().bResultatGrand = size > TAILLE_RESULTAT;
  }
  std::memcpy(e.pResBuf, data, size);
  call->cType[0] = type;
  call->wTaille[0] = size;
  call->cFlag[0] = 'O';
}

void vLIB_RetablitResultat() {
  LIB_Etat& s = L();
  // Most results fit the normal size, and for them nothing is left to do. The caller must have
  // taken the result by now, because shrinking cuts it off.
  if (!s.bResultatGrand) return;
  WR_Etat& e = E();
  // If the buffer cannot be shrunk, the larger one stays in use, which does no harm to later
  // results.
  if (void* p = pMEM_RealloueSansErreur(e.pResBuf, TAILLE_RESULTAT)) e.pResBuf = static_cast<std::uint8_t*>(p);
  s.bResultatGrand = false;
}

// Sets the result of the current call and returns 0, the success code, so a direct handler can end
// with a return of this routine or of the typed ones below.
std::int16_t nLIB_ResultatValeur(std::uint8_t type, const void* data, std::uint16_t size) {
  vLIB_PoseResultat(Appel(), type, data, size);
  return 0;
}

std::int16_t nLIB_ResultatEntier(std::int16_t v) { return nLIB_ResultatValeur(TYP_ENTIER, &v, 2); }
std::int16_t nLIB_ResultatLong(std::int32_t v) { return nLIB_ResultatValeur(TYP_LONG, &v, 4); }
std::int16_t nLIB_ResultatReel(double v) { return nLIB_ResultatValeur(TYP_REEL8, &v, 8); }

std::int16_t nLIB_ResultatTexte(const char* text, std::uint16_t n) {
  // The copy adds the closing zero that the stored text needs and `text` may lack. The size counts
  // it, so n must stay below 65,535 for n + 1 to fit in 16 bits.
  std::string t(text, n);
  return nLIB_ResultatValeur(TYP_CHZ, t.c_str(), static_cast<std::uint16_t>(n + 1));
}

std::int16_t nLIB_ResultatTexte(const char* text) {
  // The length ends at the first zero byte. A text that contains zeros has to go through the form
  // with a length.
  return nLIB_ResultatTexte(text, static_cast<std::uint16_t>(std::strlen(text)));
}

// Common frame for built-ins that take a number, a text and an optional integer, which is -1 when
// left out. It checks and reads the arguments, calls the routine and returns its answer as an
// integer.
std::int16_t nLIB_AppelNumTexte(std::int16_t (*routine)(std::int32_t, const char*, std::int16_t)) {
  vLIB_VerifNbParamEntre(2, 3);
  std::int32_t n = lLIB_Long(1);
  const char* t = pszLIB_Texte(2);
  std::int16_t x = nLIB_ParamEntierOptionnel(3, -1);
  return nLIB_ResultatEntier(routine(n, t, x));
}

// ---- errors ----

void vLIB_ErreurPeuDeParam() { Erreur(2715, pszLIB_NomCourant()); }
void vLIB_ErreurTropDeParam() { Erreur(2714, pszLIB_NomCourant()); }
void vLIB_ErreurTypeParam(std::int16_t i) { ErreurParam(2719, i); }
void vLIB_ErreurValeurParam(std::int16_t i) { ErreurParam(4315, i); }

// Reports a message of its own for the current function. The function name takes the place that
// the other errors fill with the standard text, and there is no detail.
void vLIB_ErreurMessage(std::uint16_t id) {
  std::string nom = pszLIB_NomCourant();
  nWrErreurTexte(id, nullptr, nom.c_str());
  Fin();
}

std::int16_t nLIB_BoiteInformation(std::uint16_t id, std::int32_t a, std::int32_t b) {
  // The numbers a and b fill the placeholders of the message text in this order.
  std::string text = win::FormatW(Texte(id), {a, b});
  return static_cast<std::int16_t>(win::MessageBox(0, text.c_str(), "Information", win::MB_OK));
}

// ---- results of overloaded handlers ----

namespace {

// Stores a fixed-size result in the work block. The kind must be the one the chosen signature
// declares, because the dispatcher reads the block by that kind: a long stored under OUT_SHORT
// would lose half its bytes.
std::int16_t Pose(LIB_Param* p, std::uint8_t kind, const char* expr, const void* v, std::uint16_t n) {
  if (p->byTypRetour != kind) Probleme(expr, "SB\\WRFUN", __LINE__);
  std::memcpy(p->pszResult, v, n);
  // Not zero, so a handler can return this directly; 0 would tell the matcher that the handler
  // failed.
  return 1;
}

}  // namespace

std::int16_t bLIB_ResultatShort(LIB_Param* p, std::int16_t v) {
  return Pose(p, OUT_SHORT, "pstParam->byTypRetour==OUT_SHORT", &v, 2);
}
std::int16_t bLIB_ResultatBool(LIB_Param* p, std::int16_t v) {
  return Pose(p, OUT_BOOL, "pstParam->byTypRetour==OUT_BOOL", &v, 2);
}
std::int16_t bLIB_ResultatHwnd(LIB_Param* p, std::uint16_t v) {
  return Pose(p, OUT_HWND, "pstParam->byTypRetour==OUT_HWND", &v, 2);
}
std::int16_t bLIB_ResultatLong(LIB_Param* p, std::int32_t v) {
  return Pose(p, OUT_LONG, "pstParam->byTypRetour==OUT_LONG", &v, 4);
}
std::int16_t bLIB_ResultatReel(LIB_Param* p, double v) {
  return Pose(p, OUT_REAL, "pstParam->byTypRetour==OUT_REAL", &v, 8);
}

std::int16_t bLIB_ResultatTexte(LIB_Param* p, const char* text, std::uint16_t length) {
  if (p->byTypRetour != OUT_STR || !p->pszResult) Probleme("pstParam->byTypRetour==OUT_STR", "SB\\WRFUN", __LINE__);
  // A null text counts as empty.
  if (!text) text = "";
  // Length 0 means that the text is zero-terminated and is to be measured. An empty text measures
  // 0 again, so it passes unchanged.
  if (!length) length = static_cast<std::uint16_t>(std::strlen(text));
  if (length > p->wMaxResult) length = p->wMaxResult;
  // The source may already lie in the result storage, so the copy must allow the two to overlap.
  std::memmove(p->pszResult, text, length);
  // Room for this zero is certain at the full length too: the limit is 32,767 and the work block
  // has 32,768 bytes.
  p->pszResult[length] = 0;
  p->wLngResult = length;
  return 1;
}

// For a handler that has written its text straight into pszResult. Only the length is recorded,
// cut to the limit; no closing zero is needed, since the dispatcher copies by length.
std::int16_t bLIB_FixeLongueur(LIB_Param* p, std::uint16_t length) {
  if (p->byTypRetour != OUT_STR || !p->pszResult) Probleme("pstParam->byTypRetour==OUT_STR", "SB\\WRFUN", __LINE__);
  p->wLngResult = length > p->wMaxResult ? p->wMaxResult : length;
  return 1;
}

}  // namespace kv
