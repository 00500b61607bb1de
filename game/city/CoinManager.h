#pragma once
// The coin wallet on screen: one counter text showing the balance under "coins", coins
// flying to it when a batch is paid, and the counter rolls the sellers use after they
// change the balance.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/tween/tween.h"

class RectTransform;
class Text;
class Image;

class CoinManager : public Behaviour {
public:
    Ref<Transform> coinFxParent;
    Ref<RectTransform> coinsFxEnd;
    Ref<Text> coinsTxt;
    float lerpCoinsSpeed = 2;
    bool lerpCoins = false;
    float progCoins = 0;
    float startCoins = 0;
    Ref<Image> coinImg;

    // Credits at once, flies `visuals` coins and rolls the counter 0.2 s later.
    void AddCoins(int coins, int visuals);
    void AddCoin();
    // Rolls from the number shown towards the stored balance, continuing any roll underway.
    void LerpCoins();
    // Flying coins only; the balance is left alone.
    void CoinFx(int visuals);
    void OneCoinFx(Vector2 RectPos);

    // The seller's roll: the counter tweens from the number it shows to `balance` over
    // 0.3 s. The upgrades panel cuts the value towards zero; everyone else rounds it.
    static TweenPtr RollCounter(Text* counter, float balance, bool truncate = false);
    // What a roll writes for an intermediate value.
    static std::string RollText(float value, bool truncate);
    // The refusal shake of a counter's container (or any object) when a price can't be paid;
    // the routine that puts its scale back belongs to `owner`.
    static void RefuseShake(Behaviour& owner, Transform* shaken);

    void Start() override;
    void Update() override;

private:
    Routine AddCoinsCor(int coins, int visuals);
    Routine CoinFxCor(int visuals);
    static Routine RefuseShakeCor(Ref<Transform> shaken, TweenPtr punch);
    void showEffectsLayer();
    Transform* container() const;
};
