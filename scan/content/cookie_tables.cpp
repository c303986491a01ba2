/*
 * Supplies the fixed texts by which tracking cookies are recognized, and checks at compile time
 * that none was left blank. Path rows and domains are compared with the upper-cased path, patterns
 * with the lower-cased cookie name, so the case of an entry must fit its table. FindTrackingCookie
 * tries the tables in the order they stand here, so a site found in two of them gets its path
 * row's name. The header must be included: its extern declarations give these constexpr arrays the
 * external linkage that cookie_rules.cpp needs to link to them.
 */
#include "scan/content/cookie_tables.h"

namespace vexa::scan::content {

constexpr std::array<CookiePathRow, 31> kCookiePathRows = {{
    {"WEB\\RELATED.HTM", "Spyware Cookie"},
    {"ADWERTISING[", "Adver Cookie"},
    {"MARKETSCORE", "MarketScore Cookie"},
    {"MEDIAPLEX", "MediaPlex Cookie"},
    {"CENTRPORT", "Centrport Cookie"},
    {"WEBTRENDSLIVE", "WebtrendsLive Cookie"},
    {"ATDMT", "Atdmt Cookie"},
    {"HITSLINK", "HitsLink Cookie"},
    {"ADS.", "Ads. Cookie"},
    {"SEX", "Adult Cookie"},
    {"OTHER", "Other Cookie"},
    {"QKSRV", "QkSrv Cookie"},
    {"ADVERTISING", "Advertising Cookie"},
    {"BFAST", "BFast Cookie"},
    {"GATOR", "Gator Cookie"},
    {"HYPERTRACKER", "HyperTracker Cookie"},
    {"ADMONITOR", "Admonitor Cookie"},
    {"DOUBLECLICK", "DoubleClick Cookie"},
    {"FLYCAST", "FlyCast Cookie"},
    {"SEXTRACKER", "SexTracker Cookie"},
    {"VALUECLICK", "ValueClick Cookie"},
    {"XXXTOOLBAR", "Adult tracking cookie"},
    {"TRIBALFUSION", "Tribalfusion tracking cookie"},
    {"STAT.ONESTAT", "Stat.onestat tracking cookie"},
    {"SPYLOG", "Spylog tracking cookie"},
    {"HOTLOG", "Hotlog tracking cookie"},
    {"FASTCLICK", "Fastclick tracking cookie"},
    {"ESTAT", "Estat tracking cookie"},
    {"CASALEMEDIA", "Casalemedia tracking cookie"},
    {"BLUESTREAK", "Bluestreak tracking cookie"},
    {"2TO7", "2to7 tracking cookie"},
}};

// These are site names without a top-level domain, so any ending fits. For
// C:\COOKIES\ME@ADRIVER[1].TXT no path row matches, PathHasTrackingDomain finds ADRIVER, and the
// file is reported under kTrackingCookieName if it holds a byte. An empty file of that name goes
// on to the patterns, none of which spells out these three sites, and is not reported.
constexpr std::array<std::string_view, 3> kTrackingDomains = {"IMRWORLDWIDE", "ADRIVER", "WEBSIDESTORY"};

// Patterns that name a host with its world-wide-web label follow the list
// of site names; every pattern reports the same name, so order among them
// changes nothing.
constexpr std::array<std::string_view, 400> kCookieNamePatterns = {
    "*@*.4-counter[", "*@*.7adpower[", "*@*.ad-logics[", "*@*.adlogix[", "*@*.adpowerzone[", "*@*.adtomi.",
    "*@*.adtrix[", "*@*.adworldnetwork[", "*@*.aspinallsonlinecasino[", "*@*.before-you-go[", "*@*.blazefind[",
    "*@*.bridgetrack[", "*@*.casinoblasters[", "*@*.casinodelrio[", "*@*.casinoking[", "*@*.casinolasvegas[",
    "*@*.casinopays[", "*@*.casinotropez[", "*@*.cityclubcasino[", "*@*.clubdicecasino[", "*@*.comclick",
    "*@*.commission-junct", "*@*.commonname", "*@*.cool-search[", "*@*.counter-gratis[", "*@*.counter-service[",
    "*@*.dclkcorp.rpts[", "*@*.dorkodrom[", "*@*.dotcomtoolbar*[", "*@*.eyeblaster-*[", "*@*.falkag[",
    "*@*.findthewebsiteyouneed[", "*@*.gator", "*@*.global-counter[", "*@*.goldenpalace[", "*@*.hitbox[",
    "*@*.hitslink", "*@*.icanfindit[", "*@*.infinite-ads", "*@*.inspectorclick[", "*@*.intelli-tracker",
    "*@*.kiwicasino[", "*@*.lasvegasusacasino[", "*@*.lop.", "*@*.mp3-search", "*@*.munky[", "*@*.nozonedata[",
    "*@*.ntsearch[", "*@*.nyloncrawler[", "*@*.passthison[", "*@*.ru4[", "*@*.sageanalyst[", "*@*.scasino[",
    "*@*.searchbarcash[", "*@*.searchforall", "*@*.sexcounter", "*@*.shopathomeselect[", "*@*.slots[",
    "*@*.splotch", "*@*.stockads[", "*@*.sunpalacecasino[", "*@*.superstats[", "*@*.teensfestival[",
    "*@*.the-exit[", "*@*.track-star[", "*@*.usacasino[", "*@*.vegasred[", "*@*.vioclicks",
    "*@*.webmasterplan[", "*@*.webtrendslive", "*@*.wotch[", "*@*.xitcash", "*@*.zedo[", "*@*180solutions",
    "*@*adbureau", "*@*addynamix", "*@*adfarm.dyndns[", "*@*adhostcent", "*@*adlandpro", "*@*admonitor",
    "*@*adready", "*@*adserve", "*@*adtech", "*@*advertising", "*@*adviva", "*@*atdmt", "*@*bannerbank",
    "*@*bins.tefs", "*@*bluemountain[", "*@*bluestreak", "*@*bravenet", "*@*brilliantdigital", "*@*centrport",
    "*@*century-sex", "*@*clickedyclick", "*@*cometsystems", "*@*cool-xxx[", "*@*coremetrics", "*@*crazy-lola",
    "*@*cyber-lolita", "*@*downloadalot", "*@*engage", "*@*erotic-portal", "*@*ezcybersearch", "*@*fastclick",
    "*@*flycast", "*@*fortunecity", "*@*getlotsofmoneyfor", "*@*hitbox", "*@*hotlog", "*@*humanclick",
    "*@*inksynergy", "*@*internetfuel", "*@*linklolita", "*@*lop[1].txt", "*@*marketscore", "*@*mediaplex",
    "*@*metriweb", "*@*music-download-world", "*@*netfix", "*@*netster", "*@*nymphetsclub", "*@*offshorelinks",
    "*@*opentracker", "*@*orbitexplorer", "*@*popupspo", "*@*prostitutes", "*@*qksrv", "*@*realtracker[",
    "*@*redeye", "*@*searchmyrequest[", "*@*sex-in-www", "*@*sexarena", "*@*sexlist", "*@*sextrack",
    "*@*sextrail", "*@*sexyhexy", "*@*sfux", "*@*slotch[", "*@*smartmoney", "*@*spylog", "*@*ssion-junction",
    "*@*stat.onestat[", "*@*talkingbuddy", "*@*targetnet", "*@*track.popup", "*@*tradedoubler",
    "*@*trafficsyndicate", "*@*underagehost", "*@*valuead", "*@*valueclick", "*@*vedby.advertis", "*@*vtrack",
    "*@*web3000", "*@*webcelerator", "*@*webhancer", "*@*weborama", "*@*webtrendslive", "*@*whitechicks",
    "*@*ximumcash", "*@*xupiter", "*@*xxxcounter", "*@0[", "*@1072509340[", "*@10872471[", "*@13527300[",
    "*@23880[", "*@247realmedia[", "*@276[", "*@2o7[", "*@372[", "*@39894[", "*@77576984[", "*@7search[",
    "*@abcsearch[", "*@accumail[", "*@ad-flow[", "*@ad-logics[", "*@ad.erektor", "*@adbutler", "*@adrevolver[",
    "*@adrotator[", "*@ads.*.lycos[", "*@ads.adsag", "*@ads.enliven[", "*@ads.pointroll[", "*@ads.rampidads[",
    "*@ads.specificpop", "*@ads.track[", "*@ads.tucows[", "*@adserv", "*@adult.slotch", "*@adverserve[",
    "*@advertis", "*@adwave[", "*@agent[", "*@ajrotator[", "*@amaturevideos[", "*@apmebf[", "*@app.zango[",
    "*@as1.falkag[", "*@askearth[", "*@aspinallsonlinecasino[", "*@atdmt", "*@atdmt[", "*@avenue-media",
    "*@beweb[", "*@bfast", "*@bilbo.counted[", "*@bins.lop", "*@bluemountain[", "*@bluestreak[",
    "*@browseraccelerator[", "*@c.porngraph[", "*@casalemedia[", "*@casinodelrio[", "*@casinoking[",
    "*@casinolasvegas[", "*@casinopays[", "*@casinotropez[", "*@centrport", "*@cgi-bin[", "*@cityclubcasino[",
    "*@click.alltheweb[", "*@clickagents", "*@clickbank[", "*@clickstream.ibnetplc[", "*@clickz[",
    "*@clubdicecasino[", "*@cms[", "*@count.eanalyzer[", "*@count.xhit[", "*@counter.hitslink",
    "*@counter.hitslink[", "*@cybereps[", "*@datamation[", "*@date[", "*@dbbsrv[", "*@dclkcorp.rpts[",
    "*@dcsgcxwngpifwznfzlmv83o6w_5w4m[", "*@defender.veloz[", "*@domainsponsor[", "*@doubleclick",
    "*@ecrmguide[", "*@estat[", "*@euniverseads[", "*@excite[", "*@exit-ad[", "*@fastclick", "*@fastclick[",
    "*@fastquickspeed[", "*@find4u[", "*@findwhat[", "*@flingstone[", "*@focalink", "*@freeservers[", "*@gator",
    "*@goclick[", "*@gohip", "*@hitbox", "*@hitbox[", "*@hypercount[", "*@instadia[", "*@internetwasher[",
    "*@iwon", "*@kelkoo[", "*@kiwicasino[", "*@kliks[", "*@klo[", "*@landing.domainsponsor[",
    "*@lasvegasusacasino[", "*@linksynergy", "*@locators[", "*@lop.", "*@lop[", "*@lop[*].txt",
    "*@mainentrypoint", "*@maxserving[", "*@mediaplex", "*@mediatrack.revenue[", "*@mypoisk[", "*@mysearch[",
    "*@new-galleries[", "*@offshoreclicks", "*@okcounter[", "*@omniture[", "*@overstock[", "*@overture[",
    "*@pacificpoker[", "*@partyangels[", "*@paycounter[", "*@peel[", "*@perf.overture[", "*@pictures-post[",
    "*@please[", "*@pointroll[", "*@popups.ad-logics[", "*@porn-mix[", "*@pro-market[", "*@promo.match[",
    "*@prv[", "*@qsrch[", "*@questionmarket", "*@realmedia[", "*@revenue[", "*@roispy[", "*@ru?[?].txt",
    "*@rub[1].txt", "*@rydium", "*@s005-01-5-15-203449-74993[", "*@s111319[", "*@scasino[", "*@search200[",
    "*@seeq[", "*@servedby.netshelter[", "*@server.iad.liveperson[", "*@serving-sys[", "*@sexcounter[",
    "*@sexlist", "*@sexlist[", "*@sextracker", "*@sexysissy[", "*@slots[", "*@spyorgy[", "*@startpage.iload[",
    "*@stat.onestat[", "*@statcounter[", "*@stats1.clicktracks[", "*@statse.webtrends[", "*@sunpalacecasino[",
    "*@targetnet", "*@tb.adpower", "*@teen-4-free[", "*@tefs[", "*@tmpad[", "*@tophits", "*@topotun[",
    "*@toprefsys[", "*@toteme[", "*@tracking.thunderdownloads[", "*@tracksurf.", "*@traffic.erotik-portal[",
    "*@trafficmp[", "*@trafficstandard[", "*@trafic[", "*@tribalfusion[", "*@tripod[", "*@usacasino[",
    "*@vad.mainentrypoint[", "*@valuecommerce[", "*@vegasred[", "*@versiontracker[", "*@webads[", "*@whazit",
    "*@wishbone[", "*@ww3.shoshkeles[", "*@www*.lop", "*@www*paypopup[", "*@www2.skoobidoo", "*@www351.pair[",
    "*@x10", "*@xxxtoolbar", "*@young-erotic[", "*@z*adserver", "*@zango[", "*@zedo[", "*@~~local~~[",
    "*@www.burstnet[", "*@www.bluelithium[", "*@www.specificclick[", "*@www.adbrite[", "*@www.revsci[",
    "*@www.adsonar[", "*@www.kanoodle[", "*@www.adknowledge[", "*@www.l90", "*@www.avenuea[",
    "*@www.netgravity", "*@www.adforce", "*@www.real-media[", "*@www.sitemeter[", "*@www.webtrends[",
    "*@www.linkexchange[", "*@www.adsmart[", "*@www.matchlogic", "*@www.247media[", "*@www.thecounter[",
    "*@www.extreme-dm[", "*@www.atwola[", "*@www.netratings[", "*@www.adtegrity[", "*@www.adjuggler[",
    "*@www.cj[", "*@www.hyperbanner[", "*@www.smartadserver[", "*@www.fastcounter[", "*@www.amazingcounters[",
    "*@www.xiti[", "*@www.gemius[", "*@www.adocean[",
};

// A missing initializer would leave an empty entry, which matches every path
// or name.
constexpr bool TablesAreComplete() {
  for (const CookiePathRow& row : kCookiePathRows) {
    // An empty name is refused too: its row would still match, and the file would be reported with
    // a blank detection name. A row with empty text would also win over all the rows below it.
    if (row.text.empty() || row.name.empty()) return false;
  }
  for (std::string_view domain : kTrackingDomains) {
    // With a blank domain, each file that holds a byte and matches no path row would be called a
    // tracking cookie.
    if (domain.empty()) return false;
  }
  for (std::string_view pattern : kCookieNamePatterns) {
    if (pattern.substr(0, 2) != "*@" || pattern.size() < 3) return false;
  }
  return true;
}
// The check can run during the build because the arrays are constexpr and their values are in view
// here. Taking out a path row without lowering the count leaves 30 rows for 31 places; the last
// one is then blank and the build stops.
static_assert(TablesAreComplete());

}  // namespace vexa::scan::content
