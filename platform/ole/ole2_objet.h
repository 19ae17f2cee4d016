// The embedded object of the COM layer and its standard streams
// (win/ole2.h). Private to platform/ole.
#pragma once

#include <string>

#include "ole/ole1stream.h"
#include "win/ole2.h"

namespace win::ole2 {

// The object's state in the storage's standard streams, in the published
// layouts of the OLE data structures:
//   "\1Ole10Native"  u32 size, the native data
//   "\2OlePres000"   clipboard format (u32 -1, u32 CF_METAFILEPICT), u32
//                    target device size (4: none), aspect, index (-1),
//                    advise flags, u32 0, width, height (HIMETRIC), u32
//                    size, the metafile
//   "\1CompObj"      28-byte header (u32 0xFFFE0001, u32 0x0A03, u32 -1, the
//                    CLSID), the user type, no clipboard format (u32 0),
//                    the ProgID (texts with their u32 length and NUL)
//   "\1Ole"          u32 0x02000001 and four u32 0 (an embedded object)
// and the storage's class. A static picture has the presentation alone.
bool WriteStreams(IStorage* stg, const ole1::Object& o, const CLSID& clsid);
bool ReadStreams(IStorage* stg, ole1::Object* o, CLSID* clsid);
// The class of an OLE 1 class name (its ProgID): "NAME\CLSID", else the
// null class.
CLSID ClassOfName(const std::string& name);

// A new object over an OLE 1 form (empty for a new object); its first
// reference, as IOleObject.
IOleObject* NewObject(const ole1::Object& data, const CLSID& clsid);
// What an object of this layer holds; null for another object.
const ole1::Object* DataOf(IUnknown* object);
// Starts the object's server and asks for a new object, or one made from a
// DOS file; waits for the answer.
HRESULT StartNew(IOleObject* object);
HRESULT StartFromFile(IOleObject* object, const std::string& dosFile);

}  // namespace win::ole2
