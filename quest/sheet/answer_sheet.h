// The answer sheet: the one record of a run of holquest. Every answer, the values derived from
// them, the indicator counters and the few fields of the order steps, in questionnaire order.
// Texts are code page 437 bytes as typed and compare exactly; numbers are single precision.
// Everything starts empty or 0; a field the run never reaches keeps that value.
#pragma once

#include <array>
#include <string>

namespace holventa {

struct AnswerSheet {
  // Identity and location
  std::string fullName;
  std::string streetAddress;
  float clockSeconds = 0;
  float randomDraw = 0;
  float fileCodeNumber = 0;
  std::string fileCodeText;
  std::string city;
  std::string dataFileName;
  std::string stateOrProvince;
  std::string postalCode;
  std::string todayDate;
  std::string country;
  std::string northOrSouth;
  float cityPopulation = 0;
  std::string gender;

  // Personal profile and smoking
  float age = 0;
  float hoursAtHome = 0;
  float hoursAtWork = 0;
  float percentTimeAtHome = 0;
  std::string smokes;
  float smokedPerDay = 0;
  std::string pauseReply;
  std::string otherSmokersAtHome;
  std::string smokeDiscomfort;

  // Household and symptoms
  float householdSize = 0;
  float roomCount = 0;
  std::string dustDiscomfort;
  std::string hadSymptoms;
  std::array<float, 6> symptomCells{};  // [0..5]
  float symptomCount = 0;
  std::string worseWithHeatOrCooling;
  std::string symptomsWorstAt;

  // Work environment
  std::string jobDescription;
  std::string workplaceKind;
  std::string productMade;
  std::string noisyWorkplace;
  std::string worksWithChemicals;
  std::array<std::string, 5> chemicals{};  // [1..4]; [0] unused
  std::string workAreaDust;
  std::string officeBuilding;
  std::string coworkersAffected;

  // House structure and ventilation
  std::string betterAwayFromHome;
  float houseAge = 0;
  std::string renovated;
  std::string wellInsulated;
  std::string kitchenFan;
  std::string kitchenFanUse;
  std::string bathroomFan;
  std::string bathroomFanUse;

  // Heating, appliances and air
  std::string heatingSystem;
  float heatingMonths = 0;
  float summerMonths = 0;
  std::string electricHeating;
  std::string ovenEnergy;
  std::string waterHeaterEnergy;
  std::string airExchanger;
  std::string airExchangerAlwaysOn;
  std::string airConditioner;
  std::string hygrometer;
  float humidityHigh = 0;
  float humidityLow = 0;

  // Moisture, mould, basement and humidifiers
  std::string worseWhenDry;
  std::string windowCondensation;
  std::string mildewSeen;
  std::string blackSpots;
  std::string basementFlooded;
  std::string concreteBasementFloor;
  std::string sumpPump;
  std::string furnaceHumidifier;
  float furnaceHumidifierLevel = 0;
  float furnaceHumidifierCleanDays = 0;
  std::string portableHumidifierUse;
  float portableHumidifierCleanDays = 0;

  // Household activities and pollutants
  std::string dishwasher;
  std::string dryerVentsOutside;
  std::string fireplaceUse;
  std::string stoveUse;
  std::string basementHeated;
  std::string firewoodInBasement;
  float carpetedRooms = 0;
  float petCount = 0;
  std::string birds;
  std::string birdsFlyFree;
  std::string featherPillows;
  std::string worseWhenVacuuming;
  std::string centralVacuumVented;
  std::string aerosolUse;
  std::string attachedGarage;
  std::string solventUse;
  std::string woodworkAtHome;
  std::string solderingAtHome;
  float wildFishMealsPerWeek = 0;
  std::string sandedOldPaint;
  std::string paintedRecently;
  std::string leadCrystalDishes;
  std::string brokenThermometer;
  std::string liverKidneyMeals;

  // Surroundings, parasites, water and filters
  std::string nearbyFactory;
  std::string humidifierWhiteDust;
  std::string worseWithHumidifier;
  std::string parasites;
  std::string pesticidesUsed;
  std::string worseAfterPesticides;
  std::string drinkingWater;
  std::string carbonFilter;
  std::string airFilters;
  float airFilterReplaceDays = 0;
  float yearsSinceDuctCleaning = 0;
  std::string gluesUsed;

  // Noise, habits, skin and final appraisal
  std::string noisyActivities;
  std::string headphones;
  std::string shooting;
  std::string draftDiscomfort;
  std::string nearHighway;
  float yearsInHouse = 0;
  std::string worseSinceMovingIn;
  std::string bareHeadInCold;
  std::string handWashAskMark;  // filled by no question: stays empty
  float handWashesPerDay = 0;
  std::string portableDehumidifier;
  std::string worseSinceRenovation;
  std::string nearDump;
  std::string skinProblemContagious;
  std::string woodenFurniture;
  std::string flakingPaint;
  std::string toddlers;
  float greenPlants = 0;
  float neonHoursPerDay = 0;
  std::string sunbathing;
  std::string environmentRating;
  std::string environmentBlame;

  // Evaluation and report
  std::string reportPrice;
  std::array<float, 16> indicators{};  // [1..15]; [0] unused
  float roomsPerPerson = 0;
  float futureChangeCount = 0;
  float reportLineCount = 0;

  // Order steps
  std::string wantsCorrection;
  std::string wantsTaxReceipt;
  std::string orderProgram;
  std::string programLanguage;
  std::string hasPrinter;
  float dataFileRetried = 0;
};

}  // namespace holventa
