-- The reference directories' currencies and countries, which the requisites frames, the owner
-- editor and the imports of owners and contragents look up: a currency by its letter code with
-- its code at the central bank, a country by its numeric code with its names and the letter
-- code of three.
alter table currencies add column central_bank_code varchar(3);
create table countries (
    country_code     varchar(3) primary key,
    short_name       varchar(60),
    russian_name     varchar(120),
    country_code_a3  varchar(3),
    country_code_num varchar(3)
);
