/*
 * Registers the catalogue and its entry record, and on waking hands the whole catalogue to
 * SavedProgress.
 */
#include "game/city/Upgrades.h"

#include "engine/assets/fields.h"
#include "engine/core/registry.h"
#include "game/flow/SavedProgress.h"

GF_COMPONENT(Upgrades);
GF_RECORD(UpgradeVar, id, value, price);
GF_FIELDS(Upgrades, reset, dev, coins, level, citizens, titans, upgrades, upgradeOffOn, upgradeFx0, upgradeFx1);

void Upgrades::Awake() { SavedProgress::RunAtCityStart(*this); }
