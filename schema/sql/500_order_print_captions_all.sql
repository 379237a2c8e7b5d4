-- The captions of the print form for the body tables of every order type: the labels of the
-- order's own pages, with the group's title before a label that alone would be ambiguous, in
-- the order the page shows them. A field with a null caption is left out of the form: an
-- internal key, a flag the program writes by itself, or a column its pages never show (the
-- identifier parts of the owner-list XML, a copy of another field).

-- Order 01: opening a depo account.
insert into print_field_captions (body_table, field_name, caption, num) values
    ('order01', 'contr_num', 'Номер договора', 1),
    ('order01', 'contr_date', 'Дата договора', 2),
    ('order01', 'account_t', 'Тип счета', 3),
    ('order01', 'person_c', 'Депонент / Место хранения', 4),
    ('order01', 'change', 'Анкета депонента', 5),
    ('order01', 'dp_is_oper', null, null),
    ('order01', 'corr_code', null, null),
    ('order01', 'trans_not', null, null),
    ('order01', 'section_1', null, null),
    ('order01', 'section_2', null, null),
    ('order01', 'section_3', null, null),
    ('order01', 'section_4', null, null);

-- Order 02: closing a depo account.
insert into print_field_captions (body_table, field_name, caption, num) values
    ('order02', 'deponent_c', 'Депонент', 1),
    ('order02', 'depo_acc_c', 'Закрываемый счет депо', 2),
    ('order02', 'base_on', 'Основание закрытия', 3),
    ('order02', 'contract_n', 'Номер документа', 4),
    ('order02', 'contract_d', 'Дата документа', 5);

-- Order 03: the operator of an account section.
insert into print_field_captions (body_table, field_name, caption, num) values
    ('order03', 'depo_acc_c', 'Счет депо', 1),
    ('order03', 'section_c', 'Раздел счета депо', 2),
    ('order03', 'person_c', 'Оператор раздела', 3),
    ('order03', 'change', 'Анкета депонента', 4);

-- Order 04: the questionnaire of a participant of a trading system.
insert into print_field_captions (body_table, field_name, caption, num) values
    ('order04', 'change', 'Анкета участника ТС', 1),
    ('order04', 'partic_c', 'Код участника', 2),
    ('order04', 'trsys_code', 'Торговая (клиринговая) система', 3),
    ('order04', 'person_c', 'Код анкеты', 4),
    ('order04', 'npartic_c', 'Код участника ТС', 5),
    ('order04', 'name', 'Наименование', 6),
    ('order04', 'inn', 'Код ИНН', 7),
    ('order04', 'jury_addr', 'Юридический адрес', 8),
    ('order04', 'post_addr', 'Почтовый адрес', 9),
    ('order04', 'telephone', 'Телефон', 10),
    ('order04', 'fax', 'Факс', 11),
    ('order04', 'swift', 'Код SWIFT', 12),
    ('order04', 'e_mail', 'Электронная почта', 13),
    ('order04', 'serv_place', 'Место обслуживания', 14),
    ('order04', 'status', 'Ограничение', 15);

-- Orders 05 and 06: the questionnaires of a legal entity and of an individual.
insert into print_field_captions (body_table, field_name, caption, num) values
    ('order05', 'change', 'Вид анкеты', 1),
    ('order05', 'person_c', 'Код анкеты', 2),
    ('order06', 'change', 'Вид анкеты', 1),
    ('order06', 'person_c', 'Код анкеты', 2);

-- Order 07: the bank requisites for income.
insert into print_field_captions (body_table, field_name, caption, num) values
    ('order07', 'change', 'Действие', 1),
    ('order07', 'person_cod', 'Код анкеты', 2),
    ('order07', 'destinatio', 'Назначение', 3),
    ('order07', 'fixing_date', 'Дата фиксации списка', 4),
    ('order07', 'corporate_code', 'Референс КД (ЖВТ)', 5);

-- Order 16/4: regular payments of money; rep_form only tells roubles from a currency.
insert into print_field_captions (body_table, field_name, caption, num) values
    ('order164', 'bic', 'Отправитель денежных средств: БИК/BIC SWIFT Банка', 1),
    ('order164', 'facial_acc', 'Отправитель денежных средств: лицевой счет', 2),
    ('order164', 'period', 'Периодичность', 3),
    ('order164', 'payment_su', 'Сумма платежа', 4),
    ('order164', 'currency_c', 'Код валюты', 5),
    ('order164', 'deal_num', 'Номер сделки', 6),
    ('order164', 'deal_date', 'Дата заключения', 7),
    ('order164', 'bank_name', 'Банк получателя', 8),
    ('order164', 'bank_city', 'Город банка получателя', 9),
    ('order164', 'bank_bic', 'БИК банка получателя', 10),
    ('order164', 'bank_corr', 'Сч.№ (корреспондентский)', 11),
    ('order164', 'pay_accoun', 'Сч.№ (расчетный)', 12),
    ('order164', 'inn', 'ИНН получателя', 13),
    ('order164', 'pay_name', 'Получатель', 14),
    ('order164', 'ow_acc', 'Получатель (Бенефициар): номер счета', 15),
    ('order164', 'ow_swift', 'Получатель (Бенефициар): код SWIFT (BIC/BEI)', 16),
    ('order164', 'ow_acc_n1', 'Получатель (Бенефициар): наименование', 17),
    ('order164', 'ow_acc_n2', 'Получатель (Бенефициар): наименование (продолжение)', 18),
    ('order164', 'ow_addr1', 'Получатель (Бенефициар): адрес (город, страна, индекс)', 19),
    ('order164', 'ow_addr2', 'Получатель (Бенефициар): адрес (улица, дом)', 20),
    ('order164', 'owner_inn', 'Получатель (Бенефициар): ИНН', 21),
    ('order164', 'owner_iin', 'Получатель (Бенефициар): IIN', 22),
    ('order164', 'bank_acc_c', 'Банк бенефициара: номер счета', 23),
    ('order164', 'ow_b_swift', 'Банк бенефициара: код SWIFT/BIC', 24),
    ('order164', 'ow_bn_n1', 'Банк бенефициара: наименование', 25),
    ('order164', 'ow_bn_n2', 'Банк бенефициара: наименование (продолжение)', 26),
    ('order164', 'ow_bn_a1', 'Банк бенефициара: адрес (город, страна, индекс)', 27),
    ('order164', 'ow_bn_a2', 'Банк бенефициара: адрес (улица, дом)', 28),
    ('order164', 'ow_b_bic', 'Банк бенефициара: БИК', 29),
    ('order164', 'md_b_swift', 'Банк-посредник: код SWIFT/BIC', 30),
    ('order164', 'md_bn_n1', 'Банк-посредник: наименование', 31),
    ('order164', 'md_bn_n2', 'Банк-посредник: наименование (продолжение)', 32),
    ('order164', 'md_bn_a1', 'Банк-посредник: адрес (город, страна, индекс)', 33),
    ('order164', 'md_bn_a2', 'Банк-посредник: адрес (улица, дом)', 34),
    ('order164', 'md_b_bic', 'Банк-посредник: БИК', 35),
    ('order164', 'rep_form', null, null);

-- The deal orders 16/2, 16/3 and 17/x with their deal questionnaire; rep_form is the page's.
insert into print_field_captions (body_table, field_name, caption, num) values
    ('order170', 'con_code', 'Контрагент', 1),
    ('order170', 'deponent1', 'Со счета депо: депонент', 2),
    ('order170', 'dep_acc_c', 'Со счета депо: счет депо', 3),
    ('order170', 'sec_c', 'Со счета депо: раздел счета депо', 4),
    ('order170', 'deponent2', 'На счет депо: депонент', 5),
    ('order170', 'cor_acc_c', 'На счет депо: счет депо', 6),
    ('order170', 'cor_sec_c', 'На счет депо: раздел счета депо', 7),
    ('order170', 'deal_num', 'Сделка №', 8),
    ('order170', 'deal_date', 'Дата сделки', 9),
    ('order170', 'sen_acc', 'Счет денежных средств отправителя', 10),
    ('order170', 'pay_curr', 'Валюта платежа', 11),
    ('order170', 'pay_sum', 'Сумма платежа', 12),
    ('order170', 'rec_acc', 'Счет денежных средств получателя', 13),
    ('order170', 'sen_bic', 'БИК/BIC Банка отправителя', 14),
    ('order170', 'rec_bic', 'БИК/BIC Банка получателя', 15),
    ('order170', 'add_info', 'Дополнительная информация', 16),
    ('order170', 'base_on', 'Основание', 17),
    ('order170', 'block_securities', 'С предварительной блокировкой ценных бумаг', 18),
    ('order170', 'cr_date_in', 'Дата расчетов при выдаче кредита', 19),
    ('order170', 'cr_date_ou', 'Дата расчетов при возврате кредита', 20),
    ('order170', 'add_percen', 'Начисление процентов при погашении кредита', 21),
    ('order170', 'curr_credi', 'Валюта кредита', 22),
    ('order170', 'sum_credit', 'Сумма кредита', 23),
    ('order170', 'rate_credi', 'Ставка (цена) кредита', 24),
    ('order170', 'state_deal', 'Состояние сделки', 25),
    ('order170', 'rep_form', null, null);

-- Orders 17/4 and 17/5: a deal with a pledge account.
insert into print_field_captions (body_table, field_name, caption, num) values
    ('order174', 'con_code', 'Контрагент', 1),
    ('order174', 'deal_num', 'Сделка №', 2),
    ('order174', 'deal_date', 'Дата сделки', 3),
    ('order174', 'deponent3', 'Залоговый счет: депонент', 4),
    ('order174', 'base_acc', 'Залоговый счет: номер счета депо', 5),
    ('order174', 'base_sec', 'Залоговый раздел', 6),
    ('order174', 'deponent1', 'Со счета депо: отправитель', 7),
    ('order174', 'dep_acc_c', 'Со счета депо: номер счета депо', 8),
    ('order174', 'sec_c', 'Со счета депо: раздел', 9),
    ('order174', 'deponent2', 'На счет депо: получатель', 10),
    ('order174', 'cor_acc_c', 'На счет депо: номер счета депо', 11),
    ('order174', 'cor_sec_c', 'На счет депо: раздел', 12),
    ('order174', 'base_on', 'Основание', 13);

-- Orders 35, 35/1 and 37: receiving securities from a registrar or another depository.
insert into print_field_captions (body_table, field_name, caption, num) values
    ('order35', 'deponent_c', 'Получатель: депонент', 1),
    ('order35', 'dep_acc_c', 'Получатель: счет депо', 2),
    ('order35', 'sec_c', 'Получатель: раздел счета депо', 3),
    ('order35', 'deponent_bic', 'Получатель: BIC депонента', 4),
    ('order35', 'reestr_cod', 'Регистратор/депозитарий (место расчета)', 5),
    ('order35', 'reestr_bic', 'BIC места расчетов', 6),
    ('order35', 'oper_date', 'Дата расчетов', 7),
    ('order35', 'oper_mode', 'Режим исполнения операции', 8),
    ('order35', 'oper_num', 'Номер операции в реестре/другом депозитарии', 9),
    ('order35', 'oper_mark', 'Операция в реестре/другом депозитарии исполнена', 10),
    ('order35', 'sender_cod', 'Отправитель: код отправителя', 11),
    ('order35', 'full_name', 'Отправитель: полное наименование / ФИО', 12),
    ('order35', 'person_bic', 'Отправитель: BIC/BEI', 13),
    ('order35', 'sr_acc_c', 'Отправитель: номер счета', 14),
    ('order35', 'pr_client_code', 'Клиент отправителя: код клиента', 15),
    ('order35', 'pr_client_name', 'Клиент отправителя: полное наименование / ФИО', 16),
    ('order35', 'pr_client_bic', 'Клиент отправителя: BIC/BEI', 17),
    ('order35', 'pr_client_acc', 'Клиент отправителя: номер счета', 18),
    ('order35', 'client_cod', 'Клиент получателя: код клиента', 19),
    ('order35', 'client_name', 'Клиент получателя: полное наименование / ФИО', 20),
    ('order35', 'client_bic', 'Клиент получателя: BIC/BEI', 21),
    ('order35', 'client_acc', 'Клиент получателя: номер счета', 22),
    ('order35', 'security_c', 'Код ценной бумаги', 23),
    ('order35', 'security_isin', 'ISIN ценной бумаги', 24),
    ('order35', 'security_q', 'Количество (в шт.)', 25),
    ('order35', 'sec_price', 'Сумма (цена) сделки', 26),
    ('order35', 'curr_code', 'Валюта сделки', 27),
    ('order35', 'doc_type', 'Основание: тип документа', 28),
    ('order35', 'doc_num', 'Основание: № документа', 29),
    ('order35', 'doc_date', 'Основание: дата документа', 30),
    ('order35', 'doc2_num', 'Основание: № второго документа', 31),
    ('order35', 'doc2_date', 'Основание: дата второго документа', 32),
    ('order35', 'doc3_num', 'Основание: № третьего документа', 33),
    ('order35', 'doc3_date', 'Основание: дата третьего документа', 34),
    ('order35', 'add_info', 'Дополнительная информация', 35),
    ('order35', 'base_on', 'Приложения', 36),
    ('order35', 'need_cvit', 'Необходимость встречного поручения', 37),
    ('order35', 'reciv_payment', 'Оплата операции в месте расчетов получателем', 38);

-- Orders 36, 38 and 38/1: delivering securities to an account at a registrar or depository.
insert into print_field_captions (body_table, field_name, caption, num) values
    ('order36', 'deponent_c', 'Отправитель: депонент', 1),
    ('order36', 'dep_acc_c', 'Отправитель: счет депо', 2),
    ('order36', 'sec_c', 'Отправитель: раздел счета депо', 3),
    ('order36', 'deponent_bic', 'Отправитель: BIC депонента', 4),
    ('order36', 'client_cod', 'Клиент отправителя: код клиента', 5),
    ('order36', 'client_name', 'Клиент отправителя: полное наименование / ФИО', 6),
    ('order36', 'client_bic', 'Клиент отправителя: BIC/BEI', 7),
    ('order36', 'client_acc', 'Клиент отправителя: номер счета', 8),
    ('order36', 'reestr_cod', 'Регистратор/депозитарий (место расчета)', 9),
    ('order36', 'reestr_bic', 'BIC места расчетов', 10),
    ('order36', 'oper_date', 'Дата расчетов', 11),
    ('order36', 'oper_mode', 'Режим исполнения операции', 12),
    ('order36', 'is_account', 'Наличие счета в реестре/депозитарии', 13),
    ('order36', 'receiver_code', 'Получатель: код получателя', 14),
    ('order36', 'full_name', 'Получатель: полное наименование / ФИО', 15),
    ('order36', 'person_bic', 'Получатель: BIC/BEI', 16),
    ('order36', 'recv_acc_c', 'Получатель: номер счета', 17),
    ('order36', 'acc_type', 'Получатель: тип счета', 18),
    ('order36', 'pr_jur_or_ind', 'Получатель: тип лица', 19),
    ('order36', 'fax', 'Получатель: факс', 20),
    ('order36', 'email', 'Получатель: электронная почта', 21),
    ('order36', 'recv_name', 'Удостоверяющий документ получателя', 22),
    ('order36', 'recv_part', 'Удостоверяющий документ: серия', 23),
    ('order36', 'recv_num', 'Удостоверяющий документ: номер', 24),
    ('order36', 'recv_date', 'Удостоверяющий документ: дата выдачи', 25),
    ('order36', 'recv_organ', 'Удостоверяющий документ: кем выдан', 26),
    ('order36', 'pr_client_code', 'Клиент получателя: код клиента', 27),
    ('order36', 'pr_client_name', 'Клиент получателя: полное наименование / ФИО', 28),
    ('order36', 'pr_client_bic', 'Клиент получателя: BIC/BEI', 29),
    ('order36', 'pr_client_acc', 'Клиент получателя: номер счета', 30),
    ('order36', 'security_c', 'Код ценной бумаги', 31),
    ('order36', 'security_isin', 'ISIN ценной бумаги', 32),
    ('order36', 'security_q', 'Количество (в шт.)', 33),
    ('order36', 'sec_price', 'Сумма (цена) сделки', 34),
    ('order36', 'curr_code', 'Валюта сделки', 35),
    ('order36', 'promise_ch', 'Вышеуказанные ценные бумаги', 36),
    ('order36', 'doc_type', 'Основание: тип документа', 37),
    ('order36', 'doc_num', 'Основание: № документа', 38),
    ('order36', 'doc_date', 'Основание: дата документа', 39),
    ('order36', 'doc2_num', 'Основание: № второго документа', 40),
    ('order36', 'doc2_date', 'Основание: дата второго документа', 41),
    ('order36', 'doc3_num', 'Основание: № третьего документа', 42),
    ('order36', 'doc3_date', 'Основание: дата третьего документа', 43),
    ('order36', 'add_info', 'Дополнительная информация', 44),
    ('order36', 'base_on', 'Приложения', 45),
    ('order36', 'need_cvit', 'Необходимость встречного поручения', 46);

-- Orders 40 to 48: requests for reports and statements.
insert into print_field_captions (body_table, field_name, caption, num) values
    ('order40', 'rep_form', 'Вид запроса', 1),
    ('order40', 'start_date', 'Отчетный период с', 2),
    ('order40', 'end_date', 'Отчетный период по', 3),
    ('order40', 'period', 'Периодичность', 4),
    ('order40', 'full', 'Форма выдачи отчета', 5),
    ('order40', 'person_c', 'Депонент', 6),
    ('order40', 'open_close', 'Открытые/закрытые счета', 7),
    ('order40', 'depo_acc_c', 'Номер счета депо', 8),
    ('order40', 'section_t', 'Место обслуживания / тип раздела', 9),
    ('order40', 'security_c', 'Код ценной бумаги', 10),
    ('order40', 'section_c', 'Раздел счета депо', 11),
    ('order40', 'depos_code', 'Код эмитента', 12),
    ('order40', 'sec_list', 'По ценным бумагам', 13),
    ('order40', 'dparam', 'По дате проведения операции в реестре', 14),
    ('order40', 'on_finish', 'На конец операционного дня', 15),
    ('order40', 'make_trans', 'Формировать отчет только в случае движения ценных бумаг', 16),
    ('order40', 'quantity', 'Количество', 17),
    ('order40', 'corporate_action_reference_qvt', 'Референс КД (ЖВТ)', 18);

-- Order 4C: information about earlier orders, reports and operations.
insert into print_field_captions (body_table, field_name, caption, num) values
    ('order4c', 'rep_form', 'Вид запроса', 1),
    ('order4c', 'local', 'Форма выдачи отчета', 2),
    ('order4c', 'reg_no', 'Рег.№ поручения', 3),
    ('order4c', 'reg_date', 'Дата поручения', 4),
    ('order4c', 'report_no', 'Рег.№ отчета', 5),
    ('order4c', 'report_dat', 'Дата отчета', 6),
    ('order4c', 'depo_oper_', '№ операции', 7),
    ('order4c', 'oper_date', 'Дата операции', 8),
    ('order4c', 'start_date', 'Период: начальный', 9),
    ('order4c', 'end_date', 'Период: конечный', 10),
    ('order4c', 'orders_typ', 'Код операции', 11),
    ('order4c', 'reciv_code', 'Получатель отчета', 12),
    ('order4c', 'out_form', 'Форма отчета', 13),
    ('order4c', 'inf_reps', 'Включать отчеты по информационным отчетам', 14),
    ('order4c', 'third_person',
     'Запрашиваемые отчеты должны быть предоставлены третьему лицу', 15),
    ('order4c', 'full_name', 'Третье лицо: полное наименование юридического лица', 16),
    ('order4c', 'address', 'Третье лицо: адрес доставки', 17),
    ('order4c', 'delivery', 'Третье лицо: способ доставки', 18),
    ('order4c', 'contact', 'Третье лицо: контактное лицо', 19),
    ('order4c', 'telephone', 'Третье лицо: телефон', 20);

-- Order 70: cancelling a depo order.
insert into print_field_captions (body_table, field_name, caption, num) values
    ('order70', 'contr_d_id', 'Отменяемое поручение: исходящий №', 1),
    ('order70', 'createdate', 'Отменяемое поручение: дата', 2),
    ('order70', 'undo_type', 'Отменяемое поручение: код операции', 3),
    ('order70', 'undo_reg_n', 'Отменяемое поручение: регистрационный номер', 4),
    ('order70', 'undo_date', 'Отменяемое поручение: дата регистрации', 5),
    ('order70', 'base_on', 'Основание', 6);

-- Order 84: blocking an account and its sections.
insert into print_field_captions (body_table, field_name, caption, num) values
    ('order84', 'person_c', 'Депонент', 1),
    ('order84', 'depo_acc_c', 'Счет депо', 2),
    ('order84', 'sec_c', 'Раздел счета депо', 3),
    ('order84', 'permit_oper_da', 'Блокировать счет', 4),
    ('order84', 'rule_code_da', 'Причина блокировки счета', 5),
    ('order84', 'permit_oper_ns', 'Блокировать новые разделы', 6),
    ('order84', 'rule_code_ns', 'Причина блокировки новых разделов', 7),
    ('order84', 'permit_oper', 'Блокировать раздел', 8),
    ('order84', 'rule_code', 'Причина блокировки раздела', 9),
    ('order84', 'based_on', 'Основание: наименование', 10),
    ('order84', 'doc_no', 'Основание: номер', 11),
    ('order84', 'doc_date', 'Основание: дата', 12),
    ('order84', 'doc_no_off', 'Основание снимаемой блокировки: номер', 13),
    ('order84', 'doc_dt_off', 'Основание снимаемой блокировки: дата', 14);

-- Orders 90 and 91: opening and closing sections of a depo account.
insert into print_field_captions (body_table, field_name, caption, num) values
    ('order90', 'depo_acc_c', 'Номер счета депо', 1),
    ('order90', 'base_on', 'Основание', 2),
    ('order901', 'based_on', 'Основание', 1),
    ('order901', 'open_sections', 'Открывать разделы', 2),
    ('order91', 'deponent_c', 'Депонент', 1),
    ('order91', 'depo_acc_c', 'Счет депо', 2),
    ('order91', 'section_co', 'Раздел счета депо', 3),
    ('order91', 'base_on', 'Основание', 4);

-- Order 62: the owner list. The identifier parts (issuer, scheme name) are the XML's, the
-- notice's incoming number a copy of its number.
insert into print_field_captions (body_table, field_name, caption, num) values
    ('ol_order62', 'message_function', 'Назначение', 1),
    ('ol_order62', 'corporate_action_reference_qvt', 'Референс КД ЖВТ', 2),
    ('ol_order62', 'corporate_action_reference', 'Референс КД', 3),
    ('ol_order62', 'issuer_code', 'Эмитент/Управляющая компания', 4),
    ('ol_order62', 'issuer_name', 'Наименование эмитента/управляющей компании', 5),
    ('ol_order62', 'corporate_action_code', 'Тип корпоративного действия', 6),
    ('ol_order62', 'record_date', 'Дата фиксации списка', 7),
    ('ol_order62', 'currency_code', 'Валюта', 8),
    ('ol_order62', 'information_indicator', 'Тип списка', 9),
    ('ol_order62', 'out_doc_num', 'В ответ на уведомление: номер', 10),
    ('ol_order62', 'out_doc_date', 'В ответ на уведомление: дата', 11),
    ('ol_order62', 'in_reg_date', 'В ответ на уведомление: дата регистрации', 12),
    ('ol_order62', 'account_code', 'Счет депо', 13),
    ('ol_order62', 'account_type', 'Тип счета', 14),
    ('ol_order62', 'owner_code', 'Владелец счета', 15),
    ('ol_order62', 'owner_name', 'Владелец счета: наименование', 16),
    ('ol_order62', 'owner_ogrn', 'Владелец счета: ОГРН', 17),
    ('ol_order62', 'individual_or_entity', 'Владелец счета: юридическое/физическое лицо', 18),
    ('ol_order62', 'country', 'Владелец счета: страна', 19),
    ('ol_order62', 'index', 'Владелец счета: почтовый индекс', 20),
    ('ol_order62', 'address', 'Владелец счета: адрес', 21),
    ('ol_order62', 'plain', 'Владелец счета: адрес в свободной форме', 22),
    ('ol_order62', 'code_rest', 'Код ценной бумаги', 23),
    ('ol_order62', 'total_rest', 'Остатки ценных бумаг', 24),
    ('ol_order62', 'before_out_doc_num', 'Предыдущий документ: номер', 25),
    ('ol_order62', 'before_out_doc_date', 'Предыдущий документ: дата', 26),
    ('ol_order62', 'before_in_doc_num', 'Предыдущий документ: регистрационный номер', 27),
    ('ol_order62', 'before_in_reg_date', 'Предыдущий документ: дата регистрации', 28),
    ('ol_order62', 'add_info', 'Дополнительная информация', 29),
    ('ol_order62', 'corp_action_id', null, null),
    ('ol_order62', 'in_doc_num', null, null),
    ('ol_order62', 'issuer_issuer', null, null),
    ('ol_order62', 'issuer_scheme_name', null, null),
    ('ol_order62', 'account_issuer', null, null),
    ('ol_order62', 'account_scheme_name', null, null),
    ('ol_order62', 'owner_issuer', null, null),
    ('ol_order62', 'owner_scheme_name', null, null);

-- Order 63 and the notice of consent on a corporate action.
insert into print_field_captions (body_table, field_name, caption, num) values
    ('order63', 'reference', 'Референс КД ЖВТ', 1),
    ('order63', 'corp_type_code', 'Тип корпоративного действия', 2),
    ('order63', 'fixing_date', 'Дата фиксации списка', 3),
    ('order63', 'security_code', 'Код ценной бумаги', 4),
    ('order63', 'depo_acc_code', 'Номер счета депо', 5),
    ('order63', 'issuer_code', 'Эмитент', 6),
    ('order63', 'issuer_name', 'Наименование эмитента', 7),
    ('order63', 'base_on', 'Основание', 8),
    ('as_advice', 'reference', 'Референс КД ЖВТ', 1),
    ('as_advice', 'corp_action_id', null, null);
