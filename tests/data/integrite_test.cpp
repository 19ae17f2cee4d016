// Referential integrity between customers and their orders.
#include "qftest.h"

#include <cstdio>

#include "win/dos.h"
#include "win/memory.h"

namespace qfdt {
namespace {

using kv::H;

class QfIntegrite : public QfTest {
 public:
  void SetUp() override {
    QfTest::SetUp();
    Prepare();
    Client(1, "MARTIN");
    Client(2, "DUPONT");
    Ok(108);  // HGereIntegriteOui
  }
  Reponse Commande(std::int32_t numero, std::int32_t client) {
    FixeLong("CO", "NUMERO", numero);
    FixeLong("CO", "CLIENT", client);
    return Appel(1, {T("COMMANDE")});
  }
};

TEST_F(QfIntegrite, AnOrphanIsRefusedAndNotWritten) {
  EXPECT_EQ(Commande(10, 1).kind, 0);
  EXPECT_EQ(H().Integrite, 0);
  Reponse r = Commande(11, 9);
  EXPECT_EQ(r.kind, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(H().Integrite, 1);
  EXPECT_EQ(H().Erreur, 91);
  EXPECT_STREQ(H().NomFichier, "CLIENT");
  std::string t = kv::pszQF_TexteErreur();
  EXPECT_NE(t.find("COMMANDE"), std::string::npos) << t;
  EXPECT_NE(t.find("CODE"), std::string::npos) << t;
  EXPECT_EQ(Appel(110).resultat, 1);  // HErrIntegrite, now tested
  Ok(9, {T("COMMANDE")});
  EXPECT_EQ(H().NbEnr, 1);
  // The check left the program's buffer and its values alone.
  EXPECT_EQ(Long("CO", "NUMERO"), 11);
}

TEST_F(QfIntegrite, ACustomerWithOrdersIsNotDeletedNorRenumbered) {
  ASSERT_EQ(Commande(10, 1).kind, 0);
  Ok(17, {T("CLIENT"), T("CODE"), I32(1)});
  std::int32_t numEnr = H().NumEnr;
  Ok(30, {T("CLIENT")});
  EXPECT_EQ(H().Integrite, 1);
  EXPECT_STREQ(H().NomFichier, "COMMANDE");
  EXPECT_EQ(H().NumEnr, numEnr);
  EXPECT_EQ(Appel(110).resultat, 1);
  Ok(9, {T("CLIENT")});
  EXPECT_EQ(H().NbEnr, 2);
  // A key change that would orphan the order is refused; the buffer keeps
  // the program's change.
  Ok(17, {T("CLIENT"), T("CODE"), I32(1)});
  FixeLong("CL", "CODE", 5);
  Ok(22, {T("CLIENT")});
  EXPECT_EQ(H().Integrite, 1);
  EXPECT_EQ(Long("CL", "CODE"), 5);
  EXPECT_EQ(Appel(110).resultat, 1);
  // A modification that keeps the key passes; so does deleting a customer
  // without orders.
  Ok(17, {T("CLIENT"), T("CODE"), I32(1)});
  FixeTexte("CL", "NOM", "MARTINEZ");
  Ok(22, {T("CLIENT")});
  EXPECT_EQ(H().Integrite, 0);
  Ok(17, {T("CLIENT"), T("CODE"), I32(2)});
  Ok(30, {T("CLIENT")});
  EXPECT_EQ(H().Integrite, 0);
  Ok(9, {T("CLIENT")});
  EXPECT_EQ(H().NbEnr, 1);
}

TEST_F(QfIntegrite, ADeleteWhoseLinkedFileDoesNotExistPasses) {
  Ok(5, {T("")});
  std::string fic;
  for (const char* ext : {"FIC", "NDX", "MMO"}) {
    std::string p = std::string("C:\\COMMANDE.") + ext;
    if (win::dos::LinuxPath(p.c_str(), &fic) == 0) std::remove(fic.c_str());
  }
  Ok(17, {T("CLIENT"), T("CODE"), I32(1)});
  Ok(30, {T("CLIENT")});
  EXPECT_EQ(H().Integrite, 0);
  EXPECT_STREQ(kv::pszQF_TexteErreur(), "");
  Ok(9, {T("CLIENT")});
  EXPECT_EQ(H().NbEnr, 1);
}

TEST_F(QfIntegrite, AnUntestedViolationFailsTheNextStatement) {
  Commande(11, 9);
  ASSERT_EQ(H().Integrite, 1);
  Reponse r = Appel(10, {T("CLIENT"), I32(1)});
  EXPECT_EQ(r.kind, 7);
  EXPECT_EQ(H().Erreur, 15);
}

TEST_F(QfIntegrite, WithIntegrityOffNoRuleIsConsulted) {
  Ok(109);
  EXPECT_EQ(Commande(11, 9).kind, 0);
  EXPECT_EQ(H().Integrite, 0);
  Ok(9, {T("COMMANDE")});
  EXPECT_EQ(H().NbEnr, 1);
}

}  // namespace
}  // namespace qfdt

namespace qfdt {
namespace {

TEST_F(QfIntegrite, AnItemIsReachedThroughALink) {
  ASSERT_EQ(Commande(10, 2).kind, 0);
  kv::WR_RefVariable ref{};
  const char* link = "CLIENT  CODE      CLNOM       ";
  ASSERT_EQ(kv::nQF_ResoutLiaison("CO", "CLIENT", &ref, link, nullptr, 1, 1, true), 0);
  EXPECT_STREQ(static_cast<const char*>(win::PtrFromFar(ref.pAdresse, 1)), "DUPONT");
  // Position only: the reference stays the order's item.
  const char* position = "CLIENT  CODE                  ";
  ASSERT_EQ(kv::nQF_ResoutLiaison("CO", "CLIENT", &ref, position, nullptr, 1, 1, true), 0);
  EXPECT_EQ(win::PtrFromFar(ref.pAdresse, 1), Donnee("CO", "CLIENT"));
  // A linked record that is not there.
  FixeLong("CO", "CLIENT", 9);
  EXPECT_EQ(kv::nQF_ResoutLiaison("CO", "CLIENT", &ref, link, nullptr, 1, 1, true), 6);
  EXPECT_EQ(kv::nQF_ResoutLiaison("CO", "INCONNU", &ref, link, nullptr, 1, 1, true), 5);
}

}  // namespace
}  // namespace qfdt
